#pragma once
// tarvel-records: converts game records between JSON and their MessagePack
// bytes, for authoring game tables and looking into stored files.
//
//   tarvel-records encode TYPE [--lz4]   JSON on stdin -> bytes on stdout
//   tarvel-records decode TYPE           bytes (plain or LZ4 container) -> JSON
//   tarvel-records types                 the record names, one a line
//
// TYPE is a record name (Item, Quest, User, ...) or an array of one (Item[]).
// JSON uses the record's keys, null for absent values and integers for
// enumerations. A decoded text that is not valid UTF-8 is written with each
// invalid byte as the text \xNN (a backslash, x and two hex digits), and a note
// on the error stream says so (such output does not encode back to the same
// bytes). A failure writes one line to the error stream and gives a non-zero
// exit code: 2 for a wrong command line, 1 for bad input.
#include <iosfwd>
#include <string>
#include <vector>

namespace Tarvel::Tools {

int RunRecordsTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

// Every record name the tool knows, in the registry's order.
std::vector<std::string> RecordTypeNames();

}  // namespace Tarvel::Tools
