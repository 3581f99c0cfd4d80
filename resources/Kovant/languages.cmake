# Kovant's five language libraries, beside the programs. Each is a data-only resource
# bundle holding one string table per Windows language identifier as
# "strings/<identifier>.txt"; Korean and English share "KVLanKorEng.dll".
set(_kovant_strings ${CMAKE_CURRENT_LIST_DIR})

# _kovant_language_library(<target> <file> <folder>=<identifier>...)
function(_kovant_language_library target file)
  set(entries "")
  foreach(table IN LISTS ARGN)
    string(REPLACE "=" ";" pair ${table})
    list(GET pair 0 folder)
    list(GET pair 1 id)
    list(APPEND entries "${_kovant_strings}/${folder}/strings.txt=strings/${id}.txt")
  endforeach()
  ktr_add_resource_bundle(${target} OUTPUT ${file} FILES ${entries})
endfunction()

_kovant_language_library(lang_Kovant_KorEng KVLanKorEng.dll Kor=1042 Eng=1033)
_kovant_language_library(lang_Kovant_Japan KVLanJapan.dll Japan=1041)
_kovant_language_library(lang_Kovant_Spain KVLanSpain.dll Spain=3082)
_kovant_language_library(lang_Kovant_German KVLanGerman.dll German=1031)
_kovant_language_library(lang_Kovant_French KVLanFrench.dll French=1036)
set(KTR_KOVANT_LANGUAGE_TARGETS
  lang_Kovant_KorEng lang_Kovant_Japan lang_Kovant_Spain lang_Kovant_German lang_Kovant_French)
