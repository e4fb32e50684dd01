// The help texts that the public headers give the members of the library's classes, as the
// build writes them (python/header_docs.py): the whole comment of each, for Linux.
#pragma once

namespace SkifflinePython {

// The text of member of the class cls (C++'s names, which Python's are); nullptr when the
// headers document no such member.
const char* headerDoc(const char* cls, const char* member);

} // namespace SkifflinePython
