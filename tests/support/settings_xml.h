// Builds settings files for tests from a list of keys ("SCREEN/width" = "800"),
// nesting elements by path below the root "document" in the order the keys
// first name them. Values are UTF-8 and escaped.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qvrtest {

using XmlKeys = std::vector<std::pair<std::string, std::string>>;

// An XML file whose declaration names `encoding`; with "Shift_JIS" the text is
// converted to code page 932 bytes.
std::string SettingsXml(const XmlKeys& keys, const std::string& encoding = "UTF-8",
                        const std::string& root = "document");

}  // namespace qvrtest
