# Removes the configuration scripts of an earlier build that the sources no longer hold, so the
# copy beside the program is the sources' set (a renamed or retired script would run again).
# -DOUT=<runtime output folder> -DSRC=<source root>
file(GLOB copied RELATIVE ${OUT} ${OUT}/config/cfgdb/*.sql)
foreach(file IN LISTS copied)
  if(NOT EXISTS ${SRC}/${file})
    file(REMOVE ${OUT}/${file})
  endif()
endforeach()
