/*
 * Checks the plug-in's C interface: return codes, the values written through pointers, and the
 * limits of caller buffers. Most tests call the functions linked into the test program; the last
 * one loads the built shared object and looks them up by name, as a host does. Output variables
 * are often set to 7 or 9 before a call, so that a 0 found afterwards was written by the call. A
 * file that is not supported is not an error for Dll_IsFileSupported, whose answer is in the flag,
 * but it is one for the size and conversion calls.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "importers/devices/exports.h"
#include "importers/devices/tests/clio10_fixture.h"

namespace kelo::devices {
namespace {

using testing::ParseBlock;
using testing::TClio10Fixture;
using testing::TTempFolder;

TEST(DeviceExports, ErrorTexts) {
  struct Case {
    int32_t Code;
    const char* Text;
  };
  // Codes outside -5 to 0 share one text, positive results included, so a caller gets a readable
  // string for whatever number it passes.
  const Case cases[] = {{0, ""},
                        {-1, "Open data file."},
                        {-2, "System error: Character buffer overflow."},
                        {-3, "System error: Memory allocation."},
                        {-4, "System error: Getting memory size."},
                        {-5, "Reading file and converting to numbers."},
                        {-6, "Unknown error occured."},
                        {1, "Unknown error occured."},
                        {INT32_MIN, "Unknown error occured."}};
  for (const Case& c : cases) EXPECT_STREQ(Dll_GetErrorStr(c.Code), c.Text) << c.Code;
  // The text stays readable after the call, and another thread's calls leave it alone.
  const char* text = Dll_GetErrorStr(-5);
  std::string other;
  // The text is copied inside the thread, since storage that belongs to a thread ends with it. The
  // join makes the copy complete before it is read.
  std::thread([&other] { other = Dll_GetErrorStr(-1); }).join();
  EXPECT_STREQ(text, "Reading file and converting to numbers.");
  EXPECT_EQ(other, "Open data file.");
  EXPECT_EQ(Dll_Init(), 0);
  EXPECT_EQ(Dll_Finalize(), 0);
}

TEST(DeviceExports, FilterAndFileInfo) {
  char buf[4096];
  std::memset(buf, 'x', sizeof buf);
  // The size counts characters without the closing zero: 4095 for a buffer of 4096.
  EXPECT_EQ(Dll_FileFilters(buf, 4095), 0);
  EXPECT_STREQ(buf, "Audiomatica - Clio files (*.sin)|*.sin");
  EXPECT_EQ(std::strlen(buf), 38u);
  std::memset(buf, 'x', sizeof buf);
  // Ten characters fit and the closing zero goes to index 10, so index 11 must keep its 'x'. The
  // cut text is still delivered along with the error.
  EXPECT_EQ(Dll_FileFilters(buf, 10), -2);
  EXPECT_STREQ(buf, "Audiomatic");
  EXPECT_EQ(buf[11], 'x');
  // The text has exactly 38 characters, so 38 is the smallest size that succeeds; the zero then
  // takes a 39th byte.
  EXPECT_EQ(Dll_FileFilters(buf, 38), 0);
  EXPECT_EQ(Dll_FileFilters(buf, -1), -2);
  EXPECT_EQ(Dll_FileFilters(nullptr, 100), -2);
  buf[0] = 'x';
  EXPECT_EQ(Dll_FileInfo("/any.sin", buf, 4095), 0);
  EXPECT_STREQ(buf, "");
}

TEST(DeviceExports, SupportTestAndWorkSize) {
  TTempFolder folder("devexports");
  TClio10Fixture f{.Points = 0, .Blocks = 0};
  const std::string head = f.Bytes();
  // One byte below and exactly at the shortest length that is accepted, 221. The full head has 960
  // bytes, but the signature at its start is enough for the test.
  const std::string at220 = folder.Write("a220.sin", head.substr(0, 220));
  const std::string at221 = folder.Write("a221.sin", head.substr(0, 221));
  std::string big = head;
  big.resize(10000, '\0');
  const std::string at10000 = folder.Write("big.sin", big);
  const std::string text = folder.Write("text.sin", std::string(400, 'a'));
  int32_t flag = 7;
  EXPECT_EQ(Dll_IsFileSupported(nullptr, &flag), 0);
  EXPECT_EQ(flag, 0);
  flag = 7;
  EXPECT_EQ(Dll_IsFileSupported("", &flag), 0);
  EXPECT_EQ(flag, 0);
  // Too short, without the signature, missing, and a folder: all four are answered with "no" and a
  // return value of 0.
  for (const std::string& p : {at220, text, (folder.Path() / "missing.sin").string(), folder.Path().string()}) {
    flag = 7;
    EXPECT_EQ(Dll_IsFileSupported(p.c_str(), &flag), 0) << p;
    EXPECT_EQ(flag, 0) << p;
  }
  EXPECT_EQ(Dll_IsFileSupported(at221.c_str(), &flag), 0);
  // Yes is -1, with all bits set, not 1; a caller should compare with 0.
  EXPECT_EQ(flag, -1);

  int32_t size = 7;
  EXPECT_EQ(Dll_GetWorkMemSize(at10000.c_str(), &size), 0);
  EXPECT_EQ(size, 21000);
  size = 7;
  // The size call tests the file first, so a readable file of a foreign kind fails as well and
  // sets the size to 0.
  EXPECT_EQ(Dll_GetWorkMemSize(text.c_str(), &size), -4);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(Dll_GetWorkMemSize(nullptr, &size), -4);

  // A file that cannot be opened fails the test itself (not for a user who reads everything).
  if (::geteuid() != 0) {
    const std::string locked = folder.Write("locked.sin", head);
    ::chmod(locked.c_str(), 0);
    // Unlike a missing file, one that exists but cannot be opened is reported as an error.
    EXPECT_EQ(Dll_IsFileSupported(locked.c_str(), &flag), -1);
    EXPECT_EQ(Dll_GetWorkMemSize(locked.c_str(), &size), -4);
  }
  // A fifo in a file's place is no file: answered at once, not waited on.
  const std::string fifo = (folder.Path() / "pipe.sin").string();
  // Opening a fifo for reading normally waits for a writer, and none ever comes here; a plug-in
  // that opened it that way would hang this test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Dll_IsFileSupported(fifo.c_str(), &flag), 0);
  EXPECT_EQ(flag, 0);
  char buffer[4096] = {};
  int32_t written = 9;
  EXPECT_EQ(Dll_ReadAndConvert(fifo.c_str(), buffer, sizeof buffer, &written), -5);
}

TEST(DeviceExports, ConversionArguments) {
  TTempFolder folder("devargs");
  const std::string path = folder.Write("m.sin", TClio10Fixture{}.Bytes());
  char buffer[4096] = {};
  int32_t written = 9;
  // A missing buffer or a size of 0 or less is a memory error, -3. Trouble with the path, the file
  // or the pointer for the count gives -5.
  EXPECT_EQ(Dll_ReadAndConvert(path.c_str(), nullptr, 4096, &written), -3);
  EXPECT_EQ(written, 0);
  written = 9;
  EXPECT_EQ(Dll_ReadAndConvert(path.c_str(), buffer, 0, &written), -3);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(Dll_ReadAndConvert(path.c_str(), buffer, -1, &written), -3);
  EXPECT_EQ(Dll_ReadAndConvert(path.c_str(), buffer, sizeof buffer, nullptr), -5);
  EXPECT_EQ(Dll_ReadAndConvert(nullptr, buffer, sizeof buffer, &written), -5);
  EXPECT_EQ(Dll_ReadAndConvert((folder.Path() / "none.sin").c_str(), buffer, sizeof buffer, &written), -5);
  const std::string text = folder.Write("t.sin", std::string(500, 'x'));
  EXPECT_EQ(Dll_ReadAndConvert(text.c_str(), buffer, sizeof buffer, &written), -5);
  EXPECT_EQ(written, 0);
  // The same buffer and a good file succeed after all the failures above.
  EXPECT_EQ(Dll_ReadAndConvert(path.c_str(), buffer, sizeof buffer, &written), 0);
  EXPECT_GT(written, 0);
}

// The shared object the program loads: the eight exports and nothing else of its code.
TEST(DeviceModule, ExportsOnlyTheEight) {
  // RTLD_NOW resolves the functions at once, so one that is missing fails here and not at its
  // first call. RTLD_LOCAL keeps the module's names out of the lookups of other libraries.
  void* lib = ::dlopen(KELO_DEVICES_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  for (const char* name : {"Dll_Init", "Dll_Finalize", "Dll_GetErrorStr", "Dll_FileFilters", "Dll_IsFileSupported",
                           "Dll_FileInfo", "Dll_GetWorkMemSize", "Dll_ReadAndConvert"})
    EXPECT_NE(::dlsym(lib, name), nullptr) << name;
  // Its own foundation routines stay its own.
  EXPECT_EQ(::dlsym(lib, "_ZN4kelo16ProgramIdentityEv"), nullptr);
  // These are C++ names in their mangled form. A change of signature changes them too, and the
  // check would then pass without testing anything.
  EXPECT_EQ(::dlsym(lib, "_ZN4kelo7devices12DllErrorTextEi"), nullptr);

  using FConvert = int32_t (*)(const char*, void*, int32_t, int32_t*);
  // The compiler cannot compare this type with the export, so it has to be kept in step with
  // Dll_ReadAndConvert by hand.
  auto convert = reinterpret_cast<FConvert>(::dlsym(lib, "Dll_ReadAndConvert"));
  TTempFolder folder("devmodule");
  const std::string path = folder.Write("m.sin", TClio10Fixture{}.Bytes());
  std::vector<uint8_t> buffer(4096);
  int32_t written = 0;
  ASSERT_EQ(convert(path.c_str(), buffer.data(), 4096, &written), 0);
  const auto block = ParseBlock(buffer.data(), static_cast<size_t>(written));
  // Called inside the shared object, the plug-in names that object as its file, not the program
  // that loaded it.
  EXPECT_NE(block.Header.find("Author=\"Driver: KeloImport_Devices.so\"\r\n"), std::string::npos);
  ::dlclose(lib);
}

}  // namespace
}  // namespace kelo::devices
