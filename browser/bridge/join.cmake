# Joins the bridge script's sources (INPUTS, in order) into OUTPUT.
file(WRITE ${OUTPUT} "")
foreach(input IN LISTS INPUTS)
    file(READ ${input} text)
    file(APPEND ${OUTPUT} "${text}")
endforeach()
