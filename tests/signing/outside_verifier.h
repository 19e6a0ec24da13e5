#pragma once
// Outside checks of what the program signs: xmllint against the AnIML schemas, and the
// xmlsec1 command line as an outside verifier of its signatures (a signature stored under
// AnIML's name is given the XML-DSig name in a copy, and the earlier signatures' Ids are
// made known, as docs/RECORDS.md tells a lab to do).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lab_keys.h"
#include "tool_test_support.h"

namespace marvane::test {

inline bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null").c_str()) == 0;
}

#ifndef MARVANE_SCHEMA_FOLDER
#define MARVANE_SCHEMA_FOLDER ""
#endif

// file is valid against the AnIML core schema (nothing checked where xmllint or the
// schemas are missing).
inline void ExpectValidAnIML(const std::filesystem::path& file, const std::filesystem::path& folder) {
  const std::filesystem::path schema = std::filesystem::path(MARVANE_SCHEMA_FOLDER) / "animl-core.xsd";
  if (!Installed("xmllint") || !std::filesystem::exists(schema)) return;
  const ToolRun valid = RunTool("xmllint", {"--nonet", "--noout", "--schema", schema.string(), file.string()}, folder);
  EXPECT_EQ(valid.exitCode, 0) << valid.err;
}

inline constexpr const char* kDsig = "http://www.w3.org/2000/09/xmldsig#";

// xmlsec1's verdict on signature k of file against the lab's CA file ca; the copy is
// made in folder.
inline ToolRun Xmlsec1(const std::filesystem::path& file, int k, const std::string& ca,
                       const std::filesystem::path& folder) {
  std::string text = ReadText(file);
  const std::string open =
      "<Signature xmlns:ds=\"" + std::string(kDsig) + "\" Id=\"signature-" + std::to_string(k) + "\">";
  const std::size_t at = text.find(open);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return {};
  text.replace(at, 10, "<ds:Signature");
  const std::size_t close = text.find("</Signature>", at);
  text.replace(close, 12, "</ds:Signature>");
  const std::filesystem::path copy = folder / ("outside-" + std::to_string(k) + ".xml");
  std::ofstream(copy, std::ios::binary) << text;
  return RunTool(
      "xmlsec1",
      {"--verify", "--trusted-pem", LabKeys::Get()(ca).string(), "--id-attr:Id", std::string(kDsig) + ":SignatureValue",
       "--id-attr:Id", std::string(kDsig) + ":SignatureProperties", copy.string()},
      folder);
}

}  // namespace marvane::test
