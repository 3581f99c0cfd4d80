# Kovant's main window showing any record a file or a DVR may hold, and collecting it again.
ktr_add_fuzzer(setup_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_window_fuzzer.cpp LIBS ktr_setup_editor)
