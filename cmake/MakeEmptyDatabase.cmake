# Builds the empty database from the schema: cmake -DSQLITE3=... -DSCHEMA=... -DOUT=... -P MakeEmptyDatabase.cmake
file(REMOVE ${OUT} ${OUT}.tmp)
execute_process(COMMAND ${SQLITE3} -bail ${OUT}.tmp INPUT_FILE ${SCHEMA} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT}.tmp)
  message(FATAL_ERROR "schema.sql failed: ${err}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
