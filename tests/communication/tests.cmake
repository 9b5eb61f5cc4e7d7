# QML tests of the connection settings popup, run by qmltestrunner against stand-ins.
find_program(ORBANIS_QMLTESTRUNNER qmltestrunner PATHS /usr/lib/qt6/bin NO_DEFAULT_PATH)
if(ORBANIS_QMLTESTRUNNER)
  add_test(NAME communication_qml_ConnectionSettingsPopup
    COMMAND ${ORBANIS_ISOLATE} ${ORBANIS_QMLTESTRUNNER} -platform offscreen
            -import ${CMAKE_CURRENT_LIST_DIR}/../qml/imports
            -input ${CMAKE_CURRENT_LIST_DIR}/qml/tst_ConnectionSettingsPopup.qml)
  set_tests_properties(communication_qml_ConnectionSettingsPopup PROPERTIES TIMEOUT 120)
endif()
