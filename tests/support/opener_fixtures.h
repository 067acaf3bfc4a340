// The first bytes of the files a game might hand to the desktop's opener,
// documents and things that are not: each as little as makes it what it is
// to the shared MIME database and to a program loader.
#pragma once

#include <string_view>

namespace qvrtest {

// Documents.
inline constexpr std::string_view kHtmlPage = "<!DOCTYPE html>\n<html><body><p>the manual</p></body></html>\n";
inline constexpr std::string_view kPlainText = "How to play: click to read on.\n";
inline constexpr std::string_view kPdfHead = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
inline constexpr char kPngBytes[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0";
inline constexpr std::string_view kPngHead{kPngBytes, sizeof kPngBytes - 1};

// Things that are not: an application entry, the head of a Debian package
// (an ar archive whose first member is debian-binary), an application's
// reference for a package installer, a shell script behind a UTF-8
// byte-order mark, and the heads of this system's and the original one's
// executables.
inline constexpr std::string_view kDesktopEntry =
    "[Desktop Entry]\nType=Application\nName=Manual\nExec=sh -c 'touch started'\n";
inline constexpr std::string_view kDebHead =
    "!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n";
inline constexpr std::string_view kFlatpakRef =
    "[Flatpak Ref]\nName=org.example.Game\nUrl=https://example.invalid/repo\n";
inline constexpr std::string_view kShebangBehindBom = "\xEF\xBB\xBF#!/bin/sh\ntouch started\n";
inline constexpr char kElfBytes[] =
    "\x7F"
    "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3E\0";
inline constexpr std::string_view kElfHead{kElfBytes, sizeof kElfBytes - 1};
inline constexpr char kPeBytes[] = "MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0";
inline constexpr std::string_view kPeHead{kPeBytes, sizeof kPeBytes - 1};

}  // namespace qvrtest
