// TMemoryStream: a byte buffer with a position, as the record methods of Zvk read and write it.
#pragma once
// (declared by the library's implementation)
class TMemoryStream;
