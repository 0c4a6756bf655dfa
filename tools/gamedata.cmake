# The game's data set, made at build time from data/gamedata.txt by the
# host tool qx_gamedata (its FreeType rendering in tools/gamedata/): loose
# files under gamedata/ of the build tree, and the game archive
# morvatin.dat beside the program, where the game mounts it. The texts of
# the four languages stand beside the manifest.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_sources(qx_gamedata PRIVATE tools/gamedata/qx_gamedata_glyphs.cpp tools/gamedata/qx_gamedata_draw.cpp
                                   tools/gamedata/qx_gamedata_art.cpp tools/gamedata/qx_gamedata_layout.cpp
                                   tools/gamedata/qx_gamedata_text.cpp tools/gamedata/qx_gamedata_maze.cpp
                                   tools/gamedata/qx_gamedata_minigame.cpp tools/gamedata/qx_gamedata_map.cpp
                                   tools/gamedata/qx_gamedata_trials.cpp tools/gamedata/qx_gamedata_tilegames.cpp
                                   tools/gamedata/qx_gamedata_search.cpp tools/gamedata/qx_gamedata_shows.cpp
                                   tools/gamedata/qx_gamedata_where.cpp tools/gamedata/qx_gamedata_views.cpp
                                   tools/gamedata/qx_gamedata_states.cpp
                                   # Levels
                                   tools/gamedata/qx_gamedata_levels.cpp
                                   # Levels 2 and 3: their places
                                   tools/gamedata/qx_gamedata_sites.cpp
                                   # Levels 1 to 3: their places as the lines name them
                                   tools/gamedata/qx_gamedata_sites0103.cpp
                                   # Levels 4 to 6: their places as the lines name them
                                   tools/gamedata/qx_gamedata_sites0406.cpp
                                   # Dossiers and treasures
                                   tools/gamedata/qx_gamedata_treasures.cpp
                                   # Levels 11 and 12: the ruins and headquarters
                                   tools/gamedata/qx_gamedata_sites1112.cpp
                                   # Levels 9 and 10: the carnival town and its ball, the garden and its hall
                                   tools/gamedata/qx_gamedata_sites0910.cpp
                                   # Levels 7 and 8: their places
                                   tools/gamedata/qx_gamedata_sites0708.cpp
                                   # The opening's and the briefings' story pictures
                                   tools/gamedata/qx_gamedata_story.cpp
                                   # Everyone the pictures show, from one table
                                   tools/gamedata/qx_gamedata_people.cpp)
target_include_directories(qx_gamedata PRIVATE tools)
# Minigame places: the backdrops drawn from the game's own table of places;
# the items the player carries, drawn as objects without words.
target_sources(qx_gamedata PRIVATE tools/gamedata/qx_gamedata_places.cpp tools/gamedata/qx_gamedata_objects.cpp)
target_include_directories(qx_gamedata PRIVATE ${QX_GAME_DIRS})
target_link_libraries(qx_gamedata PRIVATE PkgConfig::FREETYPE)
# The tool draws every picture of the data set pixel by pixel: its own code
# is optimised in every configuration.
target_compile_options(qx_gamedata PRIVATE -O2)

# The tests find both beside their own build folder (qx_test_gamedatapath).
set(QX_GAMEDATA_DIR ${CMAKE_BINARY_DIR}/gamedata)
set(QX_GAMEDATA_ARCHIVE ${CMAKE_BINARY_DIR}/morvatin.dat)
# Where the generator drew each picture's faces, people, things and
# grounds, for the checks (tools/gamedata/qx_gamedata_where.h).
set(QX_GAMEDATA_DRAWN ${CMAKE_BINARY_DIR}/morvatin.drawn.txt)
set(QX_GAMEDATA_TEXTS)
foreach(language fr uk es de)
  list(APPEND QX_GAMEDATA_TEXTS ${CMAKE_SOURCE_DIR}/data/texts_${language}.txt)
endforeach()
# QX_GAMEDATA_FROM: a build folder of the same sources whose data set is
# up to date (the CI's sanitized build names the normal one, built just
# before). The data set is the same bytes whoever draws it (the test
# qx_gamedata.reproducible), so it is copied rather than drawn a second time
# through the instrumented tool, at five times the normal tool's cost. The
# copy is refused when that folder's archive is older than the manifest or a
# text.
set(QX_GAMEDATA_FROM "" CACHE PATH "Build folder whose up-to-date data set is copied instead of drawn")
if(QX_GAMEDATA_FROM)
  get_filename_component(QX_GAMEDATA_FROM_DIR ${QX_GAMEDATA_FROM} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  add_custom_command(
    OUTPUT ${QX_GAMEDATA_ARCHIVE}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/qx_gamedata_copy.sh ${QX_GAMEDATA_FROM_DIR} ${CMAKE_BINARY_DIR}
            ${CMAKE_SOURCE_DIR}/data/gamedata.txt ${QX_GAMEDATA_TEXTS}
    DEPENDS ${QX_GAMEDATA_FROM_DIR}/morvatin.dat ${CMAKE_SOURCE_DIR}/data/gamedata.txt
            ${QX_GAMEDATA_TEXTS} ${CMAKE_SOURCE_DIR}/tools/qx_gamedata_copy.sh
    COMMENT "Copying the game data set of ${QX_GAMEDATA_FROM}"
    VERBATIM)
else()
  add_custom_command(
    OUTPUT ${QX_GAMEDATA_ARCHIVE}
    COMMAND qx_gamedata ${CMAKE_SOURCE_DIR}/data/gamedata.txt ${QX_GAMEDATA_DIR} ${QX_GAMEDATA_ARCHIVE}
    BYPRODUCTS ${QX_GAMEDATA_DRAWN}
    DEPENDS qx_gamedata ${CMAKE_SOURCE_DIR}/data/gamedata.txt ${QX_GAMEDATA_TEXTS}
    COMMENT "Making the game data set"
    VERBATIM)
endif()
add_custom_target(zerlan_gamedata ALL DEPENDS ${QX_GAMEDATA_ARCHIVE})
add_dependencies(zerlan zerlan_gamedata)

# The thread sanitizer's build runs only the threaded suites, which read no
# game data: it neither builds the tool nor draws the data set.
if(TARGET qx_test_support AND NOT QX_SANITIZE STREQUAL "thread")
  add_dependencies(qx_test_support zerlan_gamedata)
endif()
# The same manifest gives the same bytes: a second run into another folder
# matches the build's data set file for file. A property of the tool's
# logic, checked in the unsanitized build; a sanitizer's build still draws
# its whole data set through the instrumented tool once.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  add_test(NAME qx_gamedata.reproducible
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_same.sh $<TARGET_FILE:qx_gamedata>
                   ${CMAKE_SOURCE_DIR}/data/gamedata.txt ${QX_GAMEDATA_DIR} ${QX_GAMEDATA_ARCHIVE})
  # Drawn on one core, it is the longest test: started first.
  set_tests_properties(qx_gamedata.reproducible PROPERTIES COST 130)
endif()

# The language text files: a fault in any of them stops the generator with
# the file, line and reason.
if(TARGET qx_test_support)
  add_test(NAME qx_gamedata.faulty_text_files_are_refused
           COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_texts.py $<TARGET_FILE:qx_gamedata>)
endif()

# The checks below read the data and the sources, or run the tool's own
# (uninstrumented) checks: their results are the same in every build, so
# the sanitized build leaves them to the normal one.
#
# The game speaks to the player in one form of address per language (French
# "vous", German "du", Spanish "tú"), and so do the words drawn on its
# pictures; lines in the other form are shown to fail, a German "Sie" that
# opens its sentence ("she") and French "vous" pass.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_ADDRESS ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_address.py)
  add_test(NAME qx_gamedata.texts_speak_to_the_player_in_one_form
           COMMAND python3 ${QX_GAMEDATA_ADDRESS} ${CMAKE_SOURCE_DIR}/data)
  add_test(NAME qx_gamedata.texts_in_the_other_form_of_address_fail
           COMMAND python3 ${QX_GAMEDATA_ADDRESS} ${CMAKE_SOURCE_DIR}/data
                   --pretend fr "abcd1234 Tu as trouvé ton chemin ?"
                   --pretend fr "abcd1235 Vous avez trouvé, mon ami."
                   --pretend de "abcd1234 Sie ist hier. Haben Sie es?"
                   --pretend de "abcd1235 Wir danken Ihnen."
                   --pretend es "abcd1234 ¿Es usted el guía?"
                   --pretend gamedata "page pages/x.pge x x.lmd 1024 768 show=\"Choisis ta langue|Choose your language\"")
  set_tests_properties(qx_gamedata.texts_in_the_other_form_of_address_fail PROPERTIES
    PASS_REGULAR_EXPRESSION "key abcd1234 says 'Tu'.*\n[^\n]*key abcd1234 says 'usted'.*\n[^\n]*key abcd1234 says 'Sie': Sie ist hier.*\n[^\n]*key abcd1235 says 'Ihnen'.*\n[^\n]*pages/x.pge shows 'ta'.*\n5 texts in the other form")
endif()

# Every file and key the code names is in the manifest; a name it lacks is
# shown to fail the check.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_NAMES ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_names.py)
  add_test(NAME qx_gamedata.names_in_the_code_are_in_the_manifest
           COMMAND python3 ${QX_GAMEDATA_NAMES} $<TARGET_FILE:qx_gamedata>
                   ${CMAKE_SOURCE_DIR}/data/gamedata.txt ${CMAKE_SOURCE_DIR})
  add_test(NAME qx_gamedata.a_name_missing_from_the_manifest_fails
           COMMAND python3 ${QX_GAMEDATA_NAMES} $<TARGET_FILE:qx_gamedata>
                   ${CMAKE_SOURCE_DIR}/data/gamedata.txt ${CMAKE_SOURCE_DIR}
                   --pretend "f(\"bitmaps/nothere.lmd\", \"9x9x9x9x\");")
  set_tests_properties(qx_gamedata.a_name_missing_from_the_manifest_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "file bitmaps/nothere.lmd.*\n.*key 9x9x9x9x")
  # Names the code completes at run time: a dialogue line's bare page and
  # picture names, a number put into a name, a stem and a language stem.
  add_test(NAME qx_gamedata.a_name_built_at_run_time_missing_from_the_manifest_fails
           COMMAND python3 ${QX_GAMEDATA_NAMES} $<TARGET_FILE:qx_gamedata>
                   ${CMAKE_SOURCE_DIR}/data/gamedata.txt ${CMAKE_SOURCE_DIR}
                   --pretend "playdialogue(\"nopage\", \"h14126ev\", \"n00_pe02_vc_xp04\", \"nobackground\"); f(\"bitmaps/n00_fp_vc01_fe%02d.lmd\", \"bitmaps/n77_fe%02d.lmd\", \"bitmaps/n00_fp_bd01_fe05\", \"bitmaps/n77_stem\", \"bitmaps/n00_fm03_fe01c_\", \"bitmaps/n77_lang_\");")
  set_tests_properties(qx_gamedata.a_name_built_at_run_time_missing_from_the_manifest_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "file bitmaps/nobackground.lmd\n.*file pages/nopage.pge\n.*built name bitmaps/n77_fe%02d.lmd\n.*built name bitmaps/n77_lang_fr\n.*built name bitmaps/n77_lang_uk\n.*built name bitmaps/n77_lang_es\n.*built name bitmaps/n77_lang_de\n.*built name bitmaps/n77_stem\n[^\n]*sources read")
endif()

# The manifest's pages keep their zones, buttons, labels and the places the
# game draws itself apart and on the page, and no picture shows its file
# name; each file is made by one line, every zone of a level's page shows
# something and its way back a return control, the text places stay clear
# of the portraits drawn with them and every text fits its place; small
# manifests with one kind of fault each are shown to fail.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  add_test(NAME qx_gamedata.pages_apart_and_pictures_named_by_what_they_show
           COMMAND qx_gamedata --check ${CMAKE_SOURCE_DIR}/data/gamedata.txt)
  add_test(NAME qx_gamedata.layout_and_word_faults_fail_the_check
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_check.sh $<TARGET_FILE:qx_gamedata>
                   ${CMAKE_SOURCE_DIR}/tests/support/gamedata)
endif()
if(TARGET qx_test_support)
  # Portraits, items and scene objects, which later game data brings.
  add_test(NAME qx_gamedata.portraits_items_and_scene_objects_are_drawn
           COMMAND qx_gamedata ${CMAKE_SOURCE_DIR}/tests/support/gamedata/drawn/gamedata.txt
                   ${CMAKE_BINARY_DIR}/gamedata-drawn ${CMAKE_BINARY_DIR}/gamedata-drawn.dat)
endif()

# Levels: the zones of the pages a level loads together stay on screen,
# below the item bar's band and apart from each other; a small manifest
# with one fault of each kind is shown to fail; a level's bare page and
# picture names missing from the manifest fail the names check.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_LEVELPAGES ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_levelpages.py)
  add_test(NAME qx_gamedata.level_zones_on_screen_below_the_bar_and_apart
           COMMAND python3 ${QX_GAMEDATA_LEVELPAGES} ${CMAKE_SOURCE_DIR}/data/gamedata.txt ${CMAKE_SOURCE_DIR})
  add_test(NAME qx_gamedata.level_pages_or_zones_off_screen_under_the_bar_or_overlapping_fail
           COMMAND python3 ${QX_GAMEDATA_LEVELPAGES} ${CMAKE_SOURCE_DIR}/tests/support/gamedata/levelpages/gamedata.txt)
  set_tests_properties(qx_gamedata.level_pages_or_zones_off_screen_under_the_bar_or_overlapping_fail PROPERTIES
    PASS_REGULAR_EXPRESSION "zone high \\(100,150\\)-\\(200,300\\) reaches into the item bar's band\n[^\n]*zone wide \\(900,300\\)-\\(1030,400\\) leaves the screen\npages/scene.pge: zone fine overlaps pages/sceneprops.pge: zone object, loaded together\npages/lost.pge: shown at \\(1080,352\\)-\\(1143,415\\), off the screen\nline 14: pages/missing.pge is not a page of the manifest\n4 level pages checked")
  add_test(NAME qx_gamedata.a_level_bare_name_missing_from_the_manifest_fails
           COMMAND python3 ${QX_GAMEDATA_NAMES} $<TARGET_FILE:qx_gamedata>
                   ${CMAKE_SOURCE_DIR}/data/gamedata.txt ${CMAKE_SOURCE_DIR}
                   --pretend "{\"nopage\", \"h14126ev\", \"n00_pe02_vc_xp04\", \"nobackground\"}; ge_levelkit_render(\"norender\"); showchoicepage(\"ipocket\", \"nochoice\"); askquestion(\"noquestionback\", \"n00_pe02_vc_xp04\", \"\", \"\", \"\"); {\"nodialogue\", \"pages/langue.pge\", {}};")
  set_tests_properties(qx_gamedata.a_level_bare_name_missing_from_the_manifest_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "file bitmaps/nobackground.lmd\n.*file bitmaps/noquestionback.lmd\n.*file pages/nochoice.pge\n.*file pages/nodialogue.pge\n.*file pages/nopage.pge\n.*file pages/norender.pge\n")
endif()

# Every line stands over a picture of what it names, never over a bare
# backdrop: the dialogue lines, the questions, the minigames' cards, the
# calls, the mails, the treasures' pages and the captions typed over the
# story pictures, each over what the picture shows (as the generator reads
# it from its drawing description), naming in all four languages the
# things the manifest says it names, in their state (a colour its words
# give it included). Lines over a bare backdrop, over a picture without
# what they name or with it in another state, made by each form a source
# writes a line in (a record naming its page by a constant, a question, a
# minigame's card, a call, a mail, a treasure's page, a caption), are
# shown to fail, and so are lines whose languages name other things than
# their says line gives, lines calling a thing golden that their says
# line does not, or the other way round, or in some languages only, and a
# line over a thing it says is gone (a small data set with one fault a
# line); a caption of a table of steps is read where the table is played,
# over what was slid in before it; a thing a person holds is seen where it
# is held, and a line naming it over the same person empty-handed fails.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_LINEPICTURES ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_linepictures.py)
  add_test(NAME qx_gamedata.lines_stand_over_pictures_of_their_place
           COMMAND python3 ${QX_GAMEDATA_LINEPICTURES} $<TARGET_FILE:qx_gamedata> ${CMAKE_SOURCE_DIR}/data/gamedata.txt
                   ${CMAKE_SOURCE_DIR})
  add_test(NAME qx_gamedata.a_line_over_a_bare_backdrop_fails
           COMMAND python3 ${QX_GAMEDATA_LINEPICTURES} $<TARGET_FILE:qx_gamedata> ${CMAKE_SOURCE_DIR}/data/gamedata.txt
                   ${CMAKE_SOURCE_DIR}
                   --pretend "playdialogue(\"nopage\", \"zz99yy88\", \"n00_pe02_vc_xp04\", \"n12_mg01_fe00\"); {\"espagne02dialogue\", \"ab12cd34\", \"n00_pe04_dg_xp08\", \"n07_de02b\"}; {\"usa12dialogue\", \"ab12cd35\", \"n00_pe04_dg_xp04\", \"n07_ph04_fr\"}; crypt(\"yy88zz99\", \"n00_pe04_dg_xp08\", \"n07_de02c\");")
  set_tests_properties(qx_gamedata.a_line_over_a_bare_backdrop_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "\\(pretended\\): line zz99yy88 stands over bitmaps/n12_mg01_fe00.lmd[^\n]*\n\\(pretended\\): line yy88zz99 stands over bitmaps/n07_de02c.lmd[^\n]*\n[0-9]+ lines read")
  add_test(NAME qx_gamedata.a_line_over_a_picture_without_what_it_names_fails
           COMMAND python3 ${QX_GAMEDATA_LINEPICTURES} $<TARGET_FILE:qx_gamedata> ${CMAKE_SOURCE_DIR}/data/gamedata.txt
                   ${CMAKE_SOURCE_DIR}
                   --pretend "{\"hoteladamdialog\", \"1c0896c7\", \"n00_pe03_dg_xp06\", \"n01_de01c\"}; {\"perou01dialogue\", \"fh8fn8ld\", \"n00_pe03_dg_xp25\", \"n11_de01c\"}; void f() { ge_levelkit_view(1, \"bitmaps/n07_bg014a.lmd\"); ge_levelkit_lowcaption(\"w5hvukm3\"); } void g() { engine->viewpicture(\"bitmaps/n00_bg013b.lmd\"); effect->progressivetext(\"4y0fe38h\", 10, 500, 20, \"sounds/n00_sf07.snd\", 255, 1); }")
  set_tests_properties(qx_gamedata.a_line_over_a_picture_without_what_it_names_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "^\\(pretended\\): line 1c0896c7 over bitmaps/n01_de01c.lmd names chest, which it does not show\n\\(pretended\\): line 1c0896c7 over bitmaps/n01_de01c.lmd names files, which it does not show\n\\(pretended\\): line fh8fn8ld over bitmaps/n11_de01c.lmd names door open. it shows it shut\n[^\n]*names chamber[^\n]*\n\\(pretended\\): line w5hvukm3 over bitmaps/n07_bg014a.lmd names map, which it does not show\n[^\n]*names medal[^\n]*\n[^\n]*names carvings[^\n]*\n\\(pretended\\): line 4y0fe38h over bitmaps/n00_bg013b.lmd names map, which it does not show\n[^\n]*names photo[^\n]*\n[^\n]*names diary[^\n]*\n[^\n]*names treasure[^\n]*\n[0-9]+ lines read over their pictures, [0-9]+ lines' things in the manifest\n$")
  set(QX_GAMEDATA_LINEFIXTURE ${CMAKE_SOURCE_DIR}/tests/support/gamedata/linepictures)
  add_test(NAME qx_gamedata.lines_naming_other_things_than_their_says_fail
           COMMAND python3 ${QX_GAMEDATA_LINEPICTURES} $<TARGET_FILE:qx_gamedata> ${QX_GAMEDATA_LINEFIXTURE}/gamedata.txt
                   ${QX_GAMEDATA_LINEFIXTURE})
  set_tests_properties(qx_gamedata.lines_naming_other_things_than_their_says_fail PROPERTIES
    PASS_REGULAR_EXPRESSION "sources/levels/fixture.cpp: line aa00door stands over bitmaps/bare.lmd, a backdrop with nothing on it\nsources/levels/fixture.cpp: caption aa08capt is typed over no picture the check can find\ncaption aa09capt: no source types it over a picture\n[^\n]*gamedata.txt:44: says aa06door, which no line says\nline aa03door names door in French, nothing in English, nothing in Spanish, nothing in German\nline aa03door names door in French. the manifest does not say it\nline aa04door names door in French. the manifest does not say it\nline aa04door names door in [^\n]*\nline aa04door names door in [^\n]*\nline aa04door names door in [^\n]*\nline aa05door names door in French, nothing in English, door in Spanish, door in German\n[^\n]*gamedata.txt:42: line aa05door does not name door in English\nline aa21door calls a thing golden in [A-Za-z]+[^\n]*gamedata.txt:68 gives nothing golden\nline aa21door calls a thing golden in [A-Za-z]+[^\n]*gamedata.txt:68 gives nothing golden\nline aa21door calls a thing golden in [A-Za-z]+[^\n]*gamedata.txt:68 gives nothing golden\nline aa21door calls a thing golden in [A-Za-z]+[^\n]*gamedata.txt:68 gives nothing golden\n[^\n]*gamedata.txt:70: line aa22door does not call anything golden in [A-Za-z]+\n[^\n]*gamedata.txt:70: line aa22door does not call anything golden in [A-Za-z]+\n[^\n]*gamedata.txt:70: line aa22door does not call anything golden in [A-Za-z]+\n[^\n]*gamedata.txt:70: line aa22door does not call anything golden in [A-Za-z]+\nline aa23door calls things golden in French, nothing in English, nothing in Spanish, nothing in German\n[^\n]*gamedata.txt:72: line aa23door does not call anything golden in [A-Za-z]+\n[^\n]*gamedata.txt:72: line aa23door does not call anything golden in [A-Za-z]+\n[^\n]*gamedata.txt:72: line aa23door does not call anything golden in [A-Za-z]+\nsources/levels/fixture.cpp: line aa00door over bitmaps/bare.lmd names door, which it does not show\nsources/levels/fixture.cpp: line aa01door over bitmaps/shut.lmd names door open. it shows it shut\nsources/levels/fixture.cpp: line aa20feat over bitmaps/emptyhanded.lmd names feather, which it does not show\nsources/levels/fixture.cpp: line aa10door over bitmaps/chest.lmd names door, which it does not show\nsources/levels/fixture.cpp: line aa02door over bitmaps/chest.lmd names door, which it does not show\nsources/levels/fixture.cpp: line aa07capt over bitmaps/open.lmd names chest, which it does not show\nsources/levels/fixture.cpp: line aa16capt over bitmaps/open.lmd says door is gone. it shows it\nsources/levels/fixture.cpp: line aa11door over bitmaps/chest.lmd names door, which it does not show\nsources/levels/fixture.cpp: line aa12door over bitmaps/chest.lmd names door, which it does not show\nsources/levels/fixture.cpp: line aa15door over bitmaps/phone.lmd names door, which it does not show\nsources/levels/fixture.cpp: line aa17door over bitmaps/sheet.lmd names door, which it does not show\nsources/levels/fixture.cpp: line aa18door over bitmaps/scarab.lmd names door, which it does not show\nsources/levels/fixture.cpp: line aa13door over bitmaps/chest.lmd names door, which it does not show\n28 lines read over their pictures, 23 lines' things in the manifest")
endif()

# The last frame of every line a player reads is judged by eye, and the
# verdict kept with the hashes of the frame and the words (the game tests'
# ge_lineframes_gallery). A line shown without a verdict (in a state of its
# own, another judged), whose frame or words changed since, a verdict no
# frame matches and a line of the game's lists no frame shows fail; a
# verdict file unreadable, out of order or judging an entry twice fails;
# entries listed to look at and recorded seen pass, an index of some
# entries only keeping a line's other verdicts.
if(NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_LINEFRAMES ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_lineframes.py)
  set(QX_GAMEDATA_FRAMESFIXTURE ${CMAKE_SOURCE_DIR}/tests/support/gamedata/lineframes)
  add_test(NAME qx_gamedata.lines_unjudged_changed_or_unshown_fail
           COMMAND python3 ${QX_GAMEDATA_LINEFRAMES} check ${QX_GAMEDATA_FRAMESFIXTURE}/verdicts.txt
                   ${QX_GAMEDATA_FRAMESFIXTURE}/gamedata.txt ${QX_GAMEDATA_FRAMESFIXTURE}/index.txt)
  set_tests_properties(qx_gamedata.lines_unjudged_changed_or_unshown_fail PROPERTIES
    PASS_REGULAR_EXPRESSION "^aa01line \\(fr, frame 11111199, [^\n]*\\): no verdict on this frame \\(the line judged on 11111111\\). see aa01line-fr-11111199.png\naa02line \\(fr, frame 22222222, levels/fixture.cpp:20\\): its frame changed since judged \\(was 22222200\\). see aa02line-fr-22222222.png\naa03capt \\(fr, frame 33333333, [^\n]*\\): its words changed since judged \\(were cccccc00, now cccccccc\\)[^\n]*\naa04line \\(fr, frame 44444444, [^\n]*\\): no verdict. see aa04line-fr-44444444.png\naa02line \\(fr, frame 22222200\\): a verdict on a frame the gallery no longer shows\naa09gone \\(fr, frame 99999999\\): a verdict on a frame the gallery no longer shows\naa05call: a line of the game's lists that no frame of the gallery shows\naa08call: a line of the game's lists that no frame of the gallery shows\n$")
  add_test(NAME qx_gamedata.line_verdicts_unreadable_twice_or_out_of_order_fail
           COMMAND python3 ${QX_GAMEDATA_LINEFRAMES} check ${QX_GAMEDATA_FRAMESFIXTURE}/unreadable.txt
                   ${QX_GAMEDATA_FRAMESFIXTURE}/gamedata.txt ${QX_GAMEDATA_FRAMESFIXTURE}/index.txt)
  set_tests_properties(qx_gamedata.line_verdicts_unreadable_twice_or_out_of_order_fail PROPERTIES
    PASS_REGULAR_EXPRESSION "^[^\n]*unreadable.txt:2: aa01line fr 11111111 is given a verdict twice\n[^\n]*unreadable.txt:3: a verdict that cannot be read: aa02line fr 2222 bbbbbbbb seen\n[^\n]*unreadable.txt:4: aa00line fr 00000000 is out of order\n")
  add_test(NAME qx_gamedata.lines_listed_and_recorded_seen_pass
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_lineframes_seen.sh ${QX_GAMEDATA_LINEFRAMES}
                   ${QX_GAMEDATA_FRAMESFIXTURE})
  set_tests_properties(qx_gamedata.lines_listed_and_recorded_seen_pass PROPERTIES
    PASS_REGULAR_EXPRESSION "^todo capt:\naa03capt:fr:33333333 levels/fixture.cpp:30 [^\n]*/aa03capt-fr-33333333.png  # its words changed[^\n]*\nseen refused:\naa07none:fr:77777777: not an entry the gallery's index shows\nverdicts unchanged\nseen:\ntodo:\ncheck:\naa09gone \\(fr, frame 99999999\\): a verdict on a frame the gallery no longer shows\naa05call: [^\n]*\naa08call: [^\n]*\nverdicts:\naa01line fr 11111111 aaaaaaaa seen\naa01line fr 11111199 aaaaaaaa seen\naa01line uk 11111112 aaaaaaab seen\naa02line fr 22222222 bbbbbbbb seen\naa03capt fr 33333333 cccccccc seen\naa04line fr 44444444 dddddddd seen\naa06sign fr 66666666 ffffffff seen\naa09gone fr 99999999 eeeeeeee seen\nseen in part:\naa02line fr 22222200 bbbbbbbb seen\naa02line fr 22222222 bbbbbbbb seen\n$")
  # The plan plays a call a level fills the phone with itself as the kit's:
  # each line on it, as many as the phone is given, and no call again on a
  # later run of the engine.
  add_test(NAME qx_gamedata.lines_of_calls_the_levels_fill_are_planned
           COMMAND python3 ${QX_GAMEDATA_LINEFRAMES} plan ${QX_GAMEDATA_FRAMESFIXTURE}
                   ${QX_GAMEDATA_FRAMESFIXTURE}/gamedata.txt)
  set_tests_properties(qx_gamedata.lines_of_calls_the_levels_fill_are_planned PROPERTIES
    PASS_REGULAR_EXPRESSION "^call sources/levels/ge_zerlan98fixture.cpp:[0-9]+ 0\n\\| line aa11call bitmaps/robot.lmd aa90capt aa91capt aa92capt 8\ncall sources/levels/ge_zerlan98fixture.cpp:[0-9]+ 1\n\\| line aa12call bitmaps/robot.lmd aa90capt aa91capt aa92capt 8\n\\| line aa13call bitmaps/max.lmd aa93capt aa94capt aa95capt 2\ncall sources/levels/ge_zerlan98fixture.cpp:[0-9]+ 1\n\\| line aa14call bitmaps/max.lmd aa93capt aa94capt aa95capt 2\n\\| line aa15call bitmaps/robot.lmd aa90capt aa91capt aa92capt 8\n$")
  set_tests_properties(qx_gamedata.lines_unjudged_changed_or_unshown_fail
    qx_gamedata.line_verdicts_unreadable_twice_or_out_of_order_fail qx_gamedata.lines_listed_and_recorded_seen_pass
    qx_gamedata.lines_of_calls_the_levels_fill_are_planned
    PROPERTIES ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()

# Every word a player reads (each text of the four languages, the words
# drawn on the pictures) is classified once, in its language: inside a
# thing's words, or listed among the words that name nothing to show. A
# small data set shows each fault: a word classified neither way, in a
# text or on a picture, a word listed twice, listed while a thing's words
# name it, listed though no text holds it; a thing's words spanning
# several words and a credits line's style figure are taken.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_WORDS ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_words.py)
  add_test(NAME qx_gamedata.every_word_a_player_reads_is_classified
           COMMAND python3 ${QX_GAMEDATA_WORDS} ${CMAKE_SOURCE_DIR}/data/gamedata.txt)
  add_test(NAME qx_gamedata.a_word_not_classified_or_classified_twice_fails
           COMMAND python3 ${QX_GAMEDATA_WORDS} ${CMAKE_SOURCE_DIR}/tests/support/gamedata/words/gamedata.txt)
  set_tests_properties(qx_gamedata.a_word_not_classified_or_classified_twice_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "^gamedata.txt:11: 'empty' \\(uk\\) is listed twice, first at gamedata.txt:10\ntexts_fr.txt:3: key aa03word: 'zorp' \\(fr\\) names neither a thing nor nothing\ngamedata.txt:4: shown: 'grobnik' \\(fr/uk/es/de\\) names neither a thing nor nothing\ngamedata.txt:10: 'chest' \\(uk\\) names nothing, and it is a word of chest\ngamedata.txt:12: 'hall' \\(uk\\) is in no text of its language\n[0-9]+ words classified")
endif()

# Whoever says a line is the one in the picture behind it: lines over a
# picture of another speaker, a close-up or a scene, are shown to fail, and
# so (a small data set with one fault a line) are lines of someone in the
# place over a picture of nobody, in each form a level writes a line in,
# while the companions beside the player and a voice on the phone are drawn
# in no place, and a speaker standing beside someone who never speaks is
# seen.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_SPEAKERS ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_speakers.py)
  add_test(NAME qx_gamedata.speakers_stand_in_the_pictures_behind_their_lines
           COMMAND python3 ${QX_GAMEDATA_SPEAKERS} ${CMAKE_SOURCE_DIR}/data/gamedata.txt ${CMAKE_SOURCE_DIR})
  add_test(NAME qx_gamedata.a_line_over_a_picture_of_another_speaker_fails
           COMMAND python3 ${QX_GAMEDATA_SPEAKERS} ${CMAKE_SOURCE_DIR}/data/gamedata.txt ${CMAKE_SOURCE_DIR}
                   --pretend "{\"egypte01dialogue\", \"ab12cd34\", \"n02_pe10_dg_xp01\", \"n06_de01c\"}; say(\"ab12cd35\", \"n04_pe11_dg_xp01\", \"n04_de01d\"); {\"egypte01dialogue\", \"ab12cd36\", \"n02_pe10_dg_xp01\", \"n02_de01d\"}; {\"egypte01dialogue\", \"ab12cd37\", \"n00_pe02_dg_xp01\", \"n02_de01c\"};")
  set_tests_properties(qx_gamedata.a_line_over_a_picture_of_another_speaker_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "\\(pretended\\): line ab12cd34 of tarek stands over bitmaps/n06_de01c.lmd, which shows ravi\n\\(pretended\\): line ab12cd35 of youri stands over bitmaps/n04_de01d.lmd, which shows nadia\n[0-9]+ lines read")
  set(QX_GAMEDATA_SPEAKERFIXTURE ${CMAKE_SOURCE_DIR}/tests/support/gamedata/speakers)
  add_test(NAME qx_gamedata.a_line_of_someone_in_the_place_over_a_picture_without_them_fails
           COMMAND python3 ${QX_GAMEDATA_SPEAKERS} ${QX_GAMEDATA_SPEAKERFIXTURE}/gamedata.txt
                   ${QX_GAMEDATA_SPEAKERFIXTURE})
  set_tests_properties(qx_gamedata.a_line_of_someone_in_the_place_over_a_picture_without_them_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "^sources/levels/fixture.cpp: line aa07kipp of robot stands over bitmaps/empty.lmd, which shows nobody\nsources/levels/fixture.cpp: line aa05lina of lina stands over bitmaps/empty.lmd, which shows nobody\nsources/levels/fixture.cpp: line aa06lina of lina stands over bitmaps/withnour.lmd, which shows nour\nsources/levels/fixture.cpp: line aa08lina of lina stands over bitmaps/empty.lmd, which shows nobody\nsources/levels/fixture.cpp: line aa09lina of lina stands over bitmaps/empty.lmd, which shows nobody\n10 lines read")
endif()

# Nothing laid over a picture hides a face, what a line names or a caption's
# words: the white box of every dialogue line and caption, placed and sized
# as the game draws it for the rows of its longest language, the click hint's
# band, the speaker's portrait, every picture laid over another (slid,
# zoomed, grown, a card, a close-up's page of its own) and what the modal
# screens lay over theirs (the question screen's portraits and answers, the
# phone's and the inbox's words, the item bar over the scene, the dossier,
# treasure and briefing pages, the pocket device, the treasure grid, the
# world map), each where the game's own code puts it (the levels and the
# flow's story played on every way through them, the rest read in order, the
# screens read from their own sources), against where the generator drew each
# face and thing and what each picture's opaque pixels cover (the record
# beside the archive). A small data set shows each fault to fail: a box over
# a face, a face reached by the rows of one language only, a box over a
# statue the line names, the click hint over a chest, a face under the
# portrait, a caption over a photo slid under it, a text drawn at another
# width than its fit, a line said over a background smaller than the screen;
# in a level played, a card slid over a face, one laid from a table's place
# over it, a picture grown as a copy whose clear surround covers a face, a
# card zoomed over a caption's words, a card slid over the chest the caption
# names, a caption no place lists, a close-up's page of its own over a face,
# a question's portrait over a face and its answers' panel over the chest an
# answer names, a question over a background named at run time, a call's
# words over its caller's face, a mail's subject over its sender's face, the
# item bar opened over a face, a picture placed or named at run time, a
# drawing the play does not follow; in the flow's story played, a card slid
# over a face and a briefing's caption over one; in a story read, a card
# zoomed over a face, a drawing the check does not know, a card placed at run
# time, a minigame's card kept in a table with its speaker's portrait over a
# face, one that leaves the screen under it in view, a caption typed over a
# screen its function did not draw whole first; the flow's dossiers written
# in another way than the check reads them, and a screen's drawing call no
# reading of it knows. Lines beside a face, over another thing than the one
# they name, over a photo slid clear of the box, cards slid clear, the same
# picture zoomed in blended (its opaque pixels clear of the face), a close-up
# of the chest laid over the chest, a close-up's page filling the screen, a
# question with its speaker and panel clear, a call clear of its caller, the
# item bar over a hall, a briefing without a second picture, a caption over a
# photo slid onto a screen darkened first and a screen that types no line are
# kept.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_LINEBOXES ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_lineboxes.py)
  add_test(NAME qx_gamedata.what_is_laid_over_a_picture_leaves_faces_named_things_and_words_in_view
           COMMAND python3 ${QX_GAMEDATA_LINEBOXES} $<TARGET_FILE:qx_gamedata> ${CMAKE_SOURCE_DIR}/data/gamedata.txt
                   ${CMAKE_SOURCE_DIR} ${QX_GAMEDATA_DRAWN})
  set(QX_GAMEDATA_BOXFIXTURE ${CMAKE_SOURCE_DIR}/tests/support/gamedata/lineboxes)
  add_test(NAME qx_gamedata.a_box_or_picture_over_a_face_a_named_thing_or_words_fails
           COMMAND python3 ${QX_GAMEDATA_LINEBOXES} $<TARGET_FILE:qx_gamedata> ${QX_GAMEDATA_BOXFIXTURE}/gamedata.txt
                   ${QX_GAMEDATA_BOXFIXTURE} --draw)
  set_tests_properties(qx_gamedata.a_box_or_picture_over_a_face_a_named_thing_or_words_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "^sources/levels/ge_zerlan98fixture.cpp:[0-9]+: bitmaps/card.lmd \\(400,200\\)-\\(700,500\\) over bitmaps/hall.lmd covers lina's face [^\n]*\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: bitmaps/card.lmd \\(360,280\\)-\\(660,580\\) over bitmaps/hall.lmd covers lina's face [^\n]*\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: bitmaps/ring.lmd \\(420,200\\)-\\(820,600\\) over bitmaps/hall.lmd covers lina's face [^\n]*\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: bitmaps/card.lmd \\(700,430\\)-\\(1000,730\\) covers the words of line ab04capt \\(10,680\\)-\\(1015,758\\)\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: bitmaps/card.lmd \\(60,360\\)-\\(360,660\\) over bitmaps/hall.lmd hides 100% of chest \\(100,420\\)-\\(300,600\\)\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: line ab09none is typed, and the generator lists no text ab09none drawn in a place\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: bitmaps/card.lmd \\(362,34\\)-\\(662,334\\) over bitmaps/hall.lmd covers lina's face [^\n]*\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: bitmaps/face.lmd \\(250,75\\)-\\(430,265\\) over bitmaps/qnour.lmd covers nour's face [^\n]*\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: bitmaps/n00_fg_fe15a.lmd \\(48,475\\)-\\(976,539\\) and text ab11ches \\(88,480\\)-\\(391,528\\) over bitmaps/qchest.lmd hide 19% of chest \\(300,502\\)-\\(700,700\\)\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: a question the code asks with names it computes at run time: \\?, face, ab10ques, , \nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: text ab12call \\(105,370\\)-\\(633,418\\) over bitmaps/callface.lmd covers lina's face [^\n]*\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: text ab14subj \\(50,35\\)-\\(914,179\\) over bitmaps/mailface.lmd covers lina's face [^\n]*\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: bitmaps/n00_fg_fe02.lmd \\(0,0\\)-\\(1024,144\\) over bitmaps/tall.lmd covers nour's face [^\n]*\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: bitmaps/card.lmd is laid where the code computes at run time: the check cannot place it\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: a picture the code names at run time is laid over the screen: the check cannot tell which\nsources/levels/ge_zerlan98fixture.cpp:[0-9]+: a call of doubleslide, which draws what the play does not follow: the play stops there\nsources/flow/ge_game_story.cpp:[0-9]+ \\(called at line [0-9]+\\): bitmaps/card.lmd \\(400,200\\)-\\(700,500\\) over bitmaps/hall.lmd covers lina's face [^\n]*\nsources/flow/ge_game_story.cpp:[0-9]+ \\(called at line [0-9]+\\): bitmaps/card.lmd \\(400,200\\)-\\(700,500\\) over bitmaps/hall.lmd covers lina's face [^\n]*\nsources/flow/ge_game_story.cpp:[0-9]+ \\(called at line [0-9]+\\): line ab17top2's box \\(20,20\\)-\\(785,98\\) over bitmaps/corner.lmd covers lina's face [^\n]*\nsources/flow/ge_game_story.cpp:[0-9]+ \\(called at line [0-9]+\\): line ab17top2's box \\(20,20\\)-\\(785,98\\) over bitmaps/corner.lmd covers lina's face [^\n]*\nsources/levels/fixture.cpp: line aa00lina's box \\(25,200\\)-\\(646,278\\) over bitmaps/under.lmd covers lina's face [^\n]*\nsources/levels/fixture.cpp: line aa03lina's box \\(25,200\\)-\\(646,422\\) over bitmaps/low.lmd covers lina's face [^\n]*\nsources/levels/fixture.cpp: line aa04stat's box \\(25,200\\)-\\(646,278\\) and the speaker's portrait \\(0,0\\)-\\(180,190\\) over bitmaps/statue.lmd hide 34% of statue \\(120,180\\)-\\(280,420\\)\nsources/levels/fixture.cpp: the click hint \\(333,670\\)-\\(691,730\\) over bitmaps/chest.lmd hides 48% of chest \\(420,614\\)-\\(600,740\\)\nsources/levels/fixture.cpp: the speaker's portrait \\(0,0\\)-\\(180,190\\) over bitmaps/corner.lmd covers lina's face [^\n]*\nsources/levels/fixture.cpp: line aa05stat is said over bitmaps/photo.lmd, which does not fill the screen: the check cannot tell what lies under it\nsources/levels/fixture.cpp: line aa07capt's box \\(10,680\\)-\\(1015,758\\) and the click hint \\(333,612\\)-\\(691,672\\) over bitmaps/photo.lmd hide 37% of photo \\(320,460\\)-\\(699,720\\)\nsources/levels/fixture.cpp: line aa09wide is drawn 20 cells wide. the manifest fits it to 12\nsources/levels/fixture.cpp: bitmaps/card.lmd \\(400,250\\)-\\(700,550\\) over bitmaps/hall.lmd covers lina's face [^\n]*\nsources/levels/fixture.cpp: a call of doubleslide, a drawing the check does not know\nsources/levels/fixture.cpp: bitmaps/card.lmd is laid where the code computes at run time: the check cannot place it\nsources/levels/fixture.cpp: line ab05capt is typed over a screen its code does not draw whole first: the check cannot tell what lies under it\nsources/levels/fixture.cpp: bitmaps/face.lmd \\(0,0\\)-\\(180,190\\) over bitmaps/cornercard.lmd covers lina's face [^\n]*\nsources/levels/fixture.cpp: line ab18card is typed over a screen its code does not draw whole first: the check cannot tell what lies under it\nsources/flow/ge_game_dossiers.cpp: cannot read a photo's name\nsources/screens/ge_ipocket.cpp:[0-9]+: a call of drawpicture, a drawing the check does not read\n1 levels and 2 story sources played and 4 sources read: [0-9]+ looks at a screen judged\n$")
endif()

# A picture fits every place it is shown, and its people are whole and
# standing, or framed: nothing a level alone shows elsewhere in a picture
# several levels show; no one drawn from the waist up or close cut off
# inside the picture outside a frame; everyone standing on a ground of the
# picture, or of the scene a picture is laid over, or of the picture under
# a picture slid in where the slide ends; every thing that stands (by its
# kind: not one that hangs, is fixed, floats or is a place) on a ground of
# the picture, the top of a thing that bears others, or in a hand, and so
# where a slide ends or a zoom shows it whole; no picture slid over the
# screen with a box around it, nor people zoomed inside one. The slides and zooms
# are found where the game's code makes them (the levels played on every
# way through them, the story outside them read in order, a table of
# records walked record by record): one whose picture or place the code
# computes at run time fails. A small data set shows each fault to fail
# beside a picture that keeps the rule.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_FIGURES ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_figures.py)
  add_test(NAME qx_gamedata.pictures_fit_their_places_and_people_stand_whole
           COMMAND python3 ${QX_GAMEDATA_FIGURES} $<TARGET_FILE:qx_gamedata> ${CMAKE_SOURCE_DIR}/data/gamedata.txt
                   ${CMAKE_SOURCE_DIR} ${QX_GAMEDATA_DRAWN})
  set(QX_GAMEDATA_FIGUREFIXTURE ${CMAKE_SOURCE_DIR}/tests/support/gamedata/figures)
  add_test(NAME qx_gamedata.pictures_that_do_not_fit_their_places_or_people_fail
           COMMAND python3 ${QX_GAMEDATA_FIGURES} $<TARGET_FILE:qx_gamedata> ${QX_GAMEDATA_FIGUREFIXTURE}/gamedata.txt
                   ${QX_GAMEDATA_FIGUREFIXTURE} --draw)
  set_tests_properties(qx_gamedata.pictures_that_do_not_fit_their_places_or_people_fail PROPERTIES
    PASS_REGULAR_EXPRESSION "^bitmaps/sharedqueen.lmd is shown in levels 1, 2. it draws queen, which only level 1 shows elsewhere\nbitmaps/high.lmd over bitmaps/room.lmd: lina stands with the feet at y 501, on no ground of the scene\nbitmaps/cut.lmd: lina drawn from the waist up ends at y 600, inside the picture \\(768 high\\) and in no frame\nbitmaps/float.lmd: lina stands with the feet at y 500, on no ground\nbitmaps/chestfloat.lmd: chest stands with its foot at \\(450,400\\), on no ground\nbitmaps/vasefloat.lmd: vase stands with its foot at \\(440,380\\), on no ground\nbitmaps/vasehigh.lmd over bitmaps/room.lmd: vase stands with its foot at \\(512,502\\), on no ground of the scene\nsources/levels/ge_zerlan01fixture.cpp:[0-9]+: bitmaps/opaque.lmd is slid over the screen without a transparent surround: a box around it\nsources/levels/ge_zerlan01fixture.cpp:[0-9]+: bitmaps/night.lmd is zoomed drawn whole over bitmaps/lawn.lmd [^\n]*: its surround \\(18,28,48\\) is no ground under it, a box around it\nsources/levels/ge_zerlan01fixture.cpp:[0-9]+: bitmaps/walker.lmd slid to \\(400,-250\\) over bitmaps/lawn.lmd: lina stands with the feet at y 139, on no ground\nsources/levels/ge_zerlan01fixture.cpp:[0-9]+: bitmaps/vasesprite.lmd slid to \\(400,-150\\) over bitmaps/lawn.lmd: vase stands with its foot at \\(500,134\\), on no ground\nsources/levels/ge_zerlan01fixture.cpp:[0-9]+: bitmaps/vasesprite.lmd zoomed in to \\(400,-150\\) over bitmaps/lawn.lmd: vase stands with its foot at \\(500,134\\), on no ground\nsources/levels/ge_zerlan01fixture.cpp:[0-9]+: bitmaps/walker.lmd is slid where the code computes at run time: the check cannot place it\nsources/levels/ge_zerlan01fixture.cpp:[0-9]+: a picture the code names at run time is slid over the screen: the check cannot tell which\nsources/flow/fixture.cpp: bitmaps/walker.lmd slid to \\(400,-240\\) over bitmaps/lawn.lmd: lina stands with the feet at y 149, on no ground\nsources/flow/fixture.cpp: bitmaps/walker.lmd is slid where the code computes at run time: the check cannot place it\n27 pictures, 13 people and 13 standing things drawn checked\n$")
endif()

# Who is there and what has changed holds from line to line: the levels'
# code is played on every way a player can go through it, and each line,
# caption and showing of the scene's pages in the order met must keep the
# people the scene holds and the states its lines and pages gave things.
# Within a cut scene (the lines and pictures met with no click on the page
# between them) a picture of a place shown before draws its things where
# the last one did, but what the story changed. A small level shows each
# fault to fail: someone on the scene's page missing from a picture of
# it, someone a line brought in missing from the page shown next, a door
# drawn shut after a line and after a page opened it, a thing taken away
# drawn again, a line no way through meets (one for an item dropped before
# the level gave it), a thing appearing and one moving between two
# pictures of a cut scene; a close-up without the scene's people, a line
# before the change, the line for the state the scene is in, someone said
# gone, an item dropped once the level gave it and one it never gives, a
# person walked elsewhere in a cut scene, a thing a line takes away left
# out after it and the room drawn again after a click are kept.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_CONTINUITY ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_continuity.py)
  add_test(NAME qx_gamedata.who_is_there_and_what_has_changed_holds_from_line_to_line
           COMMAND python3 ${QX_GAMEDATA_CONTINUITY} $<TARGET_FILE:qx_gamedata> ${CMAKE_SOURCE_DIR}/data/gamedata.txt
                   ${CMAKE_SOURCE_DIR} ${QX_GAMEDATA_DRAWN})
  set(QX_GAMEDATA_CONTINUITYFIXTURE ${CMAKE_SOURCE_DIR}/tests/support/gamedata/continuity)
  add_test(NAME qx_gamedata.a_person_vanishing_or_a_state_going_back_fails
           COMMAND python3 ${QX_GAMEDATA_CONTINUITY} $<TARGET_FILE:qx_gamedata>
                   ${QX_GAMEDATA_CONTINUITYFIXTURE}/gamedata.txt ${QX_GAMEDATA_CONTINUITYFIXTURE} --draw)
  set_tests_properties(qx_gamedata.a_person_vanishing_or_a_state_going_back_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "^sources/levels/ge_zerlan99fixture.cpp:68: line aa01lina over bitmaps/nolina.lmd: lina, there since pages/room.pge, is not in the picture\nsources/levels/ge_zerlan99fixture.cpp:71: line aa18vase over bitmaps/withvase.lmd draws vase at \\(565,576\\)-\\(655,700\\), which bitmaps/walked.lmd, shown before it without a click, does not\nsources/levels/ge_zerlan99fixture.cpp:72: line aa19vase over bitmaps/vasemoved.lmd draws vase at \\(314,576\\)-\\(386,700\\), where bitmaps/withvase.lmd, shown before it without a click, has it at \\(565,576\\)-\\(655,700\\)\nsources/levels/ge_zerlan99fixture.cpp:93: line aa05door over bitmaps/withlina.lmd shows door shut. it is open since line aa04door\nsources/levels/ge_zerlan99fixture.cpp:98: line aa07door over bitmaps/withlina.lmd shows door shut. it is open since pages/roomopen.pge\nsources/levels/ge_zerlan99fixture.cpp:107: line aa09prze over bitmaps/withprize.lmd shows idol, gone since pages/roomprize.pge\nsources/levels/ge_zerlan99fixture.cpp:117: pages/room.pge shown without nadia, there since line aa10nadi\nsources/levels/ge_zerlan99fixture.cpp: line aa13wind: no way through the level meets it\nsources/levels/ge_zerlan99fixture.cpp: line aa14keyb: no way through the level meets it\n20 lines followed through the levels, met 29 times on every way through them\n$")
endif()

# A line's picture is the place the player stands in, as it is then: each
# place is described once by its page and the pictures of it are views of
# that page, so for every dialogue line met on every way through a level
# (the level play, as above) at a place some view shows, the generator's
# boxes of the line's picture equal those of the screen (the page and the
# pages laid over it, seen through a close-up's zoom) thing by thing and
# person by person, but for what the story changed; no picture, and no
# screen the scene's pages make, draws a person twice. A question asked
# there stands over a view of that page, held the same way, with whom the
# player asks in it (the people of the zone clicked, else someone of the
# place). A small level shows each fault to fail: a thing laid over the
# scene left out, a state no line gave, a person drawn twice, the place
# drawn again with a thing moved, someone gone still drawn, a person on
# two pages at once, a question over a picture of its own, over a view
# with no one to ask, over a view without the person clicked, over the
# person clicked holding a thing no answer hands them; the screen as it
# is, a close-up of it, a state the line gives, a question over the
# screen as it is, over the person clicked seen close and over them
# holding what an answer hands them are kept.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_SAMEPLACE ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_sameplace.py)
  add_test(NAME qx_gamedata.a_line_stands_over_the_place_as_the_screen_shows_it
           COMMAND python3 ${QX_GAMEDATA_SAMEPLACE} $<TARGET_FILE:qx_gamedata> ${CMAKE_SOURCE_DIR}/data/gamedata.txt
                   ${CMAKE_SOURCE_DIR} ${QX_GAMEDATA_DRAWN})
  set(QX_GAMEDATA_SAMEPLACEFIXTURE ${CMAKE_SOURCE_DIR}/tests/support/gamedata/sameplace)
  add_test(NAME qx_gamedata.a_line_over_another_drawing_of_its_place_fails
           COMMAND python3 ${QX_GAMEDATA_SAMEPLACE} $<TARGET_FILE:qx_gamedata>
                   ${QX_GAMEDATA_SAMEPLACEFIXTURE}/gamedata.txt ${QX_GAMEDATA_SAMEPLACEFIXTURE} --draw)
  set_tests_properties(qx_gamedata.a_line_over_another_drawing_of_its_place_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "^sources/levels/ge_zerlan98fixture.cpp:56: line aa01gone over bitmaps/medalonly.lmd leaves out henri, at \\(677,425\\)-\\(771,693\\) on the screen\nsources/levels/ge_zerlan98fixture.cpp:58: line aa03open over bitmaps/opened.lmd shows door open. the screen has it shut\nsources/levels/ge_zerlan98fixture.cpp:60: line aa05twic over bitmaps/doubled.lmd draws henri twice, at \\([0-9,]+\\)-\\([0-9,]+\\) and \\([0-9,]+\\)-\\([0-9,]+\\)\nsources/levels/ge_zerlan98fixture.cpp:61: line aa06move over bitmaps/moved.lmd draws vase at \\(384,451\\)-\\(456,592\\). the screen has it at \\(276,451\\)-\\(348,592\\)\nsources/levels/ge_zerlan98fixture.cpp:67: question over bitmaps/asking.lmd is no view of pages/hall.pge, where the player asks it\nsources/levels/ge_zerlan98fixture.cpp:68: question over bitmaps/vases.lmd shows no one of pages/hall.pge to ask\nsources/levels/ge_zerlan98fixture.cpp:94: question over bitmaps/noguard.lmd leaves out guard, whom the player asks\nsources/levels/ge_zerlan98fixture.cpp:98: question over bitmaps/guardholds.lmd shows guard holding. the screen has it stateless\nsources/levels/ge_zerlan98fixture.cpp:98: question over bitmaps/guardholds.lmd draws statuette at \\(706,274\\)-\\(748,364\\), where the screen has none\nsources/levels/ge_zerlan98fixture.cpp:98: question over bitmaps/guardholds.lmd draws plinth at \\(706,274\\)-\\(748,364\\), where the screen has none\nsources/levels/ge_zerlan98fixture.cpp:75: line aa08curt over bitmaps/all.lmd draws henri at \\(677,425\\)-\\(771,693\\), where the screen has none\nsources/levels/ge_zerlan98fixture.cpp:77: pages/hall.pge shown draws guard twice, at \\([0-9,]+\\)-\\([0-9,]+\\) and \\([0-9,]+\\)-\\([0-9,]+\\)\nsources/levels/ge_zerlan98fixture.cpp:81: line aa10took over bitmaps/closebare.lmd leaves out medal, at \\(255,298\\)-\\(321,467\\) on the screen\nsources/levels/ge_zerlan98fixture.cpp:83: line aa10took over bitmaps/closepage.lmd draws medal at \\(255,298\\)-\\(321,467\\), where the screen has none\n13 lines and 7 questions held against the screen they are met on\n$")
endif()

# Where and how a line says things stand, its picture draws them: a thing
# said held lies in the holder's hand (its middle in the hand, not beside it) (a close-up shows none), one
# said held in both hands lies in each of them, a thing said on another on its top (not in the air above it), a
# thing said under another across its top
# edge, a person said to be on the way not drawn, a thing said full
# holding something and one said empty nothing, for every dialogue line,
# caption, question's answer and treasure page over the pictures it stands over. A small data set shows each to fail beside a
# picture that keeps it.
if(TARGET qx_test_support AND NOT QX_SAN_FLAGS)
  set(QX_GAMEDATA_WHEREABOUTS ${CMAKE_SOURCE_DIR}/tests/support/qx_gamedata_whereabouts.py)
  add_test(NAME qx_gamedata.lines_find_things_where_they_say_they_stand
           COMMAND python3 ${QX_GAMEDATA_WHEREABOUTS} $<TARGET_FILE:qx_gamedata> ${CMAKE_SOURCE_DIR}/data/gamedata.txt
                   ${CMAKE_SOURCE_DIR} ${QX_GAMEDATA_DRAWN})
  set(QX_GAMEDATA_WHEREABOUTSFIXTURE ${CMAKE_SOURCE_DIR}/tests/support/gamedata/whereabouts)
  add_test(NAME qx_gamedata.a_thing_drawn_elsewhere_than_its_line_says_fails
           COMMAND python3 ${QX_GAMEDATA_WHEREABOUTS} $<TARGET_FILE:qx_gamedata>
                   ${QX_GAMEDATA_WHEREABOUTSFIXTURE}/gamedata.txt ${QX_GAMEDATA_WHEREABOUTSFIXTURE} --draw)
  set_tests_properties(qx_gamedata.a_thing_drawn_elsewhere_than_its_line_says_fails PROPERTIES
    PASS_REGULAR_EXPRESSION "^sources/levels/ge_zerlan97fixture.cpp: line aa01held over bitmaps/plinth.lmd: statuette is not in henri's hands\nsources/levels/ge_zerlan97fixture.cpp: line aa14held over bitmaps/between.lmd: statuette is not in henri's hands\nsources/levels/ge_zerlan97fixture.cpp: line aa13held over bitmaps/close.lmd: statuette is said to be in henri's hands. the picture does not draw statuette and a hand of henri\nsources/levels/ge_zerlan97fixture.cpp: line aa16hand over bitmaps/held.lmd: statuette is not in both of henri's hands\nsources/levels/ge_zerlan97fixture.cpp: line aa03sumt over bitmaps/beside.lmd: shrine is not on cliff\nsources/levels/ge_zerlan97fixture.cpp: line aa05sunk over bitmaps/dry.lmd: door is not under water\nsources/levels/ge_zerlan97fixture.cpp: line aa06come over bitmaps/withorla.lmd: orla is said to be arriving, and is drawn\nsources/levels/ge_zerlan97fixture.cpp: line aa10full over bitmaps/emptycase.lmd: showcase is not full\nsources/levels/ge_zerlan97fixture.cpp: line aa12empt over bitmaps/incase.lmd: showcase is not empty\nsources/levels/ge_zerlan97fixture.cpp: line aa16stnd over bitmaps/hovering.lmd: statuette is not on plinth\nsources/levels/ge_zerlan97fixture.cpp: line aa17stnd over bitmaps/hovering.lmd: statuette is not on plinth\nsources/levels/ge_zerlan97fixture.cpp: line aa20held over bitmaps/plinth.lmd: statuette is not in henri's hands\n22 lines held to where they say things stand\n$")
endif()

# The checks' Python helpers import one another from the sources: none
# writes bytecode beside them.
get_property(QX_GAMEDATA_TESTS DIRECTORY PROPERTY TESTS)
if(QX_GAMEDATA_TESTS)
  set_property(TEST ${QX_GAMEDATA_TESTS} APPEND PROPERTY ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endif()
