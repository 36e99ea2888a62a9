// Fuzz target: the access list file read and written again: what a parse finds, once formatted,
// parses to the same entries, so a list that survives one save survives every later one.
// SPDX-License-Identifier: MIT
#include "FuzzSupport.h"

#include "platform/storage/StorageApplicationPermissions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace access_list = platform::storage::access_list;
    fuzz::Reader input(data, size);
    const auto entries = access_list::parse(input.rest_as_bytes());
    const auto formatted = access_list::format(entries);
    fuzz::check(access_list::parse(formatted) == entries, "parse of format of parse is parse");
    fuzz::check(access_list::format(access_list::parse(formatted)) == formatted, "format is stable");
    return 0;
}
