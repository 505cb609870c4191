// What korvid and korvid-cat say of an output file that could not be taken
// (output_file.h).
#pragma once

#include <cstddef>
#include <string>

#include "console.h"
#include "output_file.h"

// What a refusal says of the output, as in "output file NAME WHY": "is
// being merged by another run" and so on, into why (size bytes).
void output_refusal_text(output_status status, const output_file &output, char *why, size_t size);

// name as a word of a command to type: as it is, or in double quotes when
// it holds what a shell would split or read otherwise.
std::string command_word(const char *name);

// korvid's words for a refused output, named name: "ERROR: output file
// NAME WHY; nothing was merged." on io.out, and on io.err why one that
// could not be read was not (as the system said) and where a damaged one's
// first problem is.
void report_output_refusal(output_status status, const output_file &output, const char *name,
                           const console &io);
