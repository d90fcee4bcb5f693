# cmake -DINPUT=FILE -DOUTPUT=FILE -P ToCrlf.cmake
# Copies a text file with CR LF line ends, for editors on Windows.
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
