# Brings every catalogue of PO_FOLDER up to date with the template: LANG.po by msgmerge, and
# window_LANG.ts by lupdate over the window's sources.
file(GLOB poFiles ${PO_FOLDER}/*.po)
foreach(po ${poFiles})
  execute_process(COMMAND ${MSGMERGE} --quiet --update --backup=none --add-location=file
                          --sort-by-file ${po} ${PO_FOLDER}/keldora.pot
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(GLOB tsFiles ${PO_FOLDER}/window_*.ts)
foreach(ts ${tsFiles})
  execute_process(COMMAND ${LUPDATE} -silent -locations none ${SOURCE_DIR}/window -ts ${ts}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
