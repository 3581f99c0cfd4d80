# The client's address book file, which anyone may edit or damage.
ktr_add_fuzzer(fuzz_address_book SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor/address_book_fuzz.cpp
  LIBS ktr_address_book)
