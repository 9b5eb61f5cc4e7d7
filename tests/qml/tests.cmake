# QML tests: every tests/qml/tst_*.qml runs under qmltestrunner (offscreen), with
# stand-in modules for the types and singletons the application registers in C++.
# qmllint checks every QML file of the program.
get_target_property(_orbanis_qmake Qt6::qmake IMPORTED_LOCATION)
if(_orbanis_qmake)
  get_filename_component(_orbanis_qt_bin "${_orbanis_qmake}" DIRECTORY)
endif()
find_program(ORBANIS_QMLTESTRUNNER qmltestrunner HINTS ${_orbanis_qt_bin} /usr/lib/qt6/bin)
find_program(ORBANIS_QMLLINT qmllint HINTS ${_orbanis_qt_bin} /usr/lib/qt6/bin)

set(_orbanis_qml_imports ${CMAKE_CURRENT_SOURCE_DIR}/qml/imports)

if(ORBANIS_QMLTESTRUNNER)
  file(GLOB _orbanis_qml_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qml/tst_*.qml)
  foreach(_qml_test ${_orbanis_qml_tests})
    get_filename_component(_qml_name ${_qml_test} NAME_WE)
    add_test(NAME qml_${_qml_name}
      COMMAND ${ORBANIS_ISOLATE} ${ORBANIS_QMLTESTRUNNER} -platform offscreen
              -import ${_orbanis_qml_imports} -input ${_qml_test})
    # the whole-area files drive many pages in one run: under a loaded two-core
    # machine the longest took most of fifteen minutes, so they get thirty
    set_tests_properties(qml_${_qml_name} PROPERTIES TIMEOUT 1800
      # a file that does not compile must fail too, whatever the exit code says; so does
      # a script error or a handler or binding without its member on the way (a view
      # that reads what its object lacks, or a stand-in that lags behind the real one)
      FAIL_REGULAR_EXPRESSION
        "FAIL!  :;produced [0-9]+ error;TypeError: ;ReferenceError: ;Cannot read property;in Connections element;Unable to assign \\[undefined\\];[Bb]inding loop")
  endforeach()
else()
  message(WARNING "qmltestrunner not found: the QML tests are not registered")
endif()

if(ORBANIS_QMLLINT)
  file(GLOB_RECURSE _orbanis_qml_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/qml/*.qml)
  # Context properties ("Settings", "Controller", "utils", ...) are invisible to
  # qmllint, so the unqualified-access category is off; every other category
  # fails the test.
  add_test(NAME qml_lint
    COMMAND ${ORBANIS_QMLLINT} -I ${_orbanis_qml_imports} --unqualified disable ${_orbanis_qml_files})
  set_tests_properties(qml_lint PROPERTIES TIMEOUT 300)
else()
  message(WARNING "qmllint not found: the QML lint test is not registered")
endif()

# The RDM page over the simulated rig also runs drawn by a real X server (xcb under a
# virtual one); the 200-record page test runs offscreen only, to keep the suite short.
find_program(ORBANIS_XVFB_RUN xvfb-run)
if(ORBANIS_XVFB_RUN)
  foreach(_page_test qml_tst_RdmPageRig)
    get_property(_page_program GLOBAL PROPERTY ORBANIS_TEST_PROGRAM_${_page_test})
    if(_page_program)
      orbanis_test_program(${_page_test} _page_program _page_args)
      add_test(NAME ${_page_test}_xvfb
        COMMAND ${ORBANIS_XVFB_RUN} -a -s "-screen 0 1600x1000x24"
                env QT_QPA_PLATFORM=xcb ${ORBANIS_ISOLATE} $<TARGET_FILE:${_page_program}> ${_page_args})
      set_tests_properties(${_page_test}_xvfb PROPERTIES TIMEOUT 900 RESOURCE_LOCK orbanis_xvfb)
    endif()
  endforeach()
else()
  message(WARNING "xvfb-run not found: the RDM page rig test runs offscreen only")
endif()
