#pragma once
// A library session per test (InitToluDll .. EndToluDll), a folder for the fixtures,
// and a view of the data record by its offsets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "importers/reader/tests/fixture_writer.h"
#include "importers/reader/tolu_exports.h"
#include "transfer/core/reader_abi.h"

namespace kelo::tolu::testing {

namespace fs = std::filesystem;
namespace abi = kelo::reader_abi;

// A data record read through its offsets.
struct TRecord {
  const uint8_t* P = nullptr;
  explicit TRecord(const void* Rec) : P(static_cast<const uint8_t*>(Rec)) {}
  int Format() const { return P[abi::DataFormatCode]; }
  int Domain() const { return P[abi::DataDomain]; }
  int ValueKind() const { return P[abi::DataValueKind]; }
  int32_t N() const { return I32(abi::DataPoints); }
  int32_t M() const { return I32(abi::DataCurves); }
  const double* X() const { return Ptr(abi::DataX); }
  const double* Values() const { return Ptr(abi::DataValues); }
  double V(int32_t C, int32_t R, int J = 0) const {
    return Values()[(static_cast<size_t>(C) * N() + R) * ValueKind() + J];
  }
  int32_t I32(size_t O) const {
    int32_t v;
    std::memcpy(&v, P + O, 4);
    return v;
  }
  const double* Ptr(size_t O) const {
    const double* p;
    std::memcpy(&p, P + O, sizeof p);
    return p;
  }
};

// A set-up record read through its offsets.
struct TSetup {
  const uint8_t* P = nullptr;
  explicit TSetup(const void* Rec) : P(static_cast<const uint8_t*>(Rec)) {}
  float F32(size_t O) const {
    float v;
    std::memcpy(&v, P + O, 4);
    return v;
  }
  std::string Text(size_t O) const { return reinterpret_cast<const char*>(P + O); }
};

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitToluDll(), 1);
    Dir = fs::temp_directory_path() /
          ("kelo_reader_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
  }
  void TearDown() override {
    EndToluDll();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::string Write(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    const std::string p = (Dir / Name).string();
    EXPECT_TRUE(fixture::WriteFile(p, Bytes));
    return p;
  }
  // The header of a file as the exports parse it (null when it cannot be parsed).
  std::unique_ptr<ToluHeader> Header(const std::string& Path, int32_t Domain = 0) {
    return ToluParseHeader(Path.c_str(), Domain);
  }
  std::string Error(const char* Extra = "") {
    const char* t = ToluGetError(Extra);
    return t ? t : "(null)";
  }
  fs::path Dir;
};

}  // namespace kelo::tolu::testing
