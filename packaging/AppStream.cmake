# The AppStream data's addresses and screenshots, shared by the configure step (the installed
# metainfo), CPack (the packaged one, which `cpack -D CPACK_OMB_HOMEPAGE=...` may give other
# addresses) and the target that writes the pictures (WriteScreenshots.cmake).

# The screenshots, in the order a software centre shows them (the first is the default): the
# name each is published under, the state of onemorebite-screenshots it is, and its caption in
# English, Japanese, Traditional and Simplified Chinese. They are pictured on the phone frame,
# the window's own shape, once in each language; a listing names the picture of its language.
set(OMB_SCREENSHOT_FRAME phone)
set(OMB_SCREENSHOT_WIDTH 640)
set(OMB_SCREENSHOT_HEIGHT 960)
# The tool's language names, which are also the metainfo's (the first is the untranslated one).
set(OMB_SCREENSHOT_LANGS en ja zh-TW zh-CN)
set(OMB_SCREENSHOTS day-start turu-power death collection ranking)

set(OMB_SCREENSHOT_day-start_STATE game_01_day_start)
set(OMB_SCREENSHOT_day-start_CAPTION_en "Each day brings one food: eat it, or skip it")
set(OMB_SCREENSHOT_day-start_CAPTION_ja "毎日ひとつの食べ物。食べるか、我慢するか")
set(OMB_SCREENSHOT_day-start_CAPTION_zh-TW "每天一樣食物：吃，還是不吃")
set(OMB_SCREENSHOT_day-start_CAPTION_zh-CN "每天一样食物：吃，还是不吃")

set(OMB_SCREENSHOT_turu-power_STATE game_16_turu_power)
set(OMB_SCREENSHOT_turu-power_CAPTION_en "Turu power lowers the risk or swaps the food")
set(OMB_SCREENSHOT_turu-power_CAPTION_ja "ツルパワーで危険を下げたり、食べ物を取り替えたり")
set(OMB_SCREENSHOT_turu-power_CAPTION_zh-TW "用鶴力降低危險，或換掉食物")
set(OMB_SCREENSHOT_turu-power_CAPTION_zh-CN "用鹤力降低危险，或换掉食物")

set(OMB_SCREENSHOT_death_STATE game_07_death_by_food)
set(OMB_SCREENSHOT_death_CAPTION_en "The day you die on is your score")
set(OMB_SCREENSHOT_death_CAPTION_ja "力尽きた日がスコア")
set(OMB_SCREENSHOT_death_CAPTION_zh-TW "倒下的那一天就是你的分數")
set(OMB_SCREENSHOT_death_CAPTION_zh-CN "倒下的那一天就是你的分数")

set(OMB_SCREENSHOT_collection_STATE record_10_collection_many_lives)
set(OMB_SCREENSHOT_collection_CAPTION_en "Every food you eat fills the food book")
set(OMB_SCREENSHOT_collection_CAPTION_ja "食べた物が図鑑を埋めていく")
set(OMB_SCREENSHOT_collection_CAPTION_zh-TW "吃過的食物會填滿圖鑑")
set(OMB_SCREENSHOT_collection_CAPTION_zh-CN "吃过的食物会填满图鉴")

set(OMB_SCREENSHOT_ranking_STATE record_08_ranking_full)
set(OMB_SCREENSHOT_ranking_CAPTION_en "Your five best lives")
set(OMB_SCREENSHOT_ranking_CAPTION_ja "自分のベスト5")
set(OMB_SCREENSHOT_ranking_CAPTION_zh-TW "你的前五名")
set(OMB_SCREENSHOT_ranking_CAPTION_zh-CN "你的前五名")

# The file a screenshot is published as, in one language.
function(omb_screenshot_file out name lang)
  set(${out} "${name}-${lang}.png" PARENT_SCOPE)
endfunction()

# Where the screenshots are published: `base` when given, else the homepage's screenshots/
# folder, else nowhere (empty: the metainfo lists none).
function(omb_screenshot_base out homepage base)
  if(NOT base AND homepage)
    string(REGEX REPLACE "/+$" "" home "${homepage}")
    set(base "${home}/screenshots")
  endif()
  string(REGEX REPLACE "/+$" "" base "${base}")
  set(${out} "${base}" PARENT_SCOPE)
endfunction()

# Writes the metainfo `out` from `template` with the project's addresses (each may be empty)
# and its screenshots under `shots_base` (empty: none).
function(omb_write_metainfo template out version homepage bug_tracker shots_base)
  set(PROJECT_VERSION "${version}")
  set(OMB_METAINFO_URLS "")
  if(homepage)
    string(APPEND OMB_METAINFO_URLS "  <url type=\"homepage\">${homepage}</url>\n")
  endif()
  if(bug_tracker)
    string(APPEND OMB_METAINFO_URLS "  <url type=\"bugtracker\">${bug_tracker}</url>\n")
  endif()
  set(OMB_METAINFO_SCREENSHOTS "")
  if(shots_base)
    string(APPEND OMB_METAINFO_SCREENSHOTS "  <screenshots>\n")
    set(kind " type=\"default\"")
    foreach(name IN LISTS OMB_SCREENSHOTS)
      string(APPEND OMB_METAINFO_SCREENSHOTS "    <screenshot${kind}>\n")
      set(kind "")
      foreach(lang IN LISTS OMB_SCREENSHOT_LANGS)
        set(attribute " xml:lang=\"${lang}\"")
        if(lang STREQUAL "en")
          set(attribute "")
        endif()
        string(APPEND OMB_METAINFO_SCREENSHOTS
          "      <caption${attribute}>${OMB_SCREENSHOT_${name}_CAPTION_${lang}}</caption>\n")
      endforeach()
      foreach(lang IN LISTS OMB_SCREENSHOT_LANGS)
        set(attribute " xml:lang=\"${lang}\"")
        if(lang STREQUAL "en")
          set(attribute "")
        endif()
        omb_screenshot_file(file ${name} ${lang})
        string(APPEND OMB_METAINFO_SCREENSHOTS
          "      <image type=\"source\" width=\"${OMB_SCREENSHOT_WIDTH}\" height=\"${OMB_SCREENSHOT_HEIGHT}\"${attribute}>${shots_base}/${file}</image>\n")
      endforeach()
      string(APPEND OMB_METAINFO_SCREENSHOTS "    </screenshot>\n")
    endforeach()
    string(APPEND OMB_METAINFO_SCREENSHOTS "  </screenshots>\n")
  endif()
  configure_file(${template} ${out} @ONLY)
endfunction()
