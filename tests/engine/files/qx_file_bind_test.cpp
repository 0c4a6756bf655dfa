// The file API driven by a script: a disk file written and read back through
// the bindings, typed values returned by reference, and absent buffers and
// records reported through the error report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_file.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_types.h"

// Runs one script that writes a short file, reads it back and makes two calls with null arguments,
// then checks registers, named variables and the file's bytes from C++. Results are moved out of
// $d0 before a later call can replace them. The test reads them by flat number, 3N for $dN and 3N
// + 2 for $aN, so $d4 is 12 and $a9 is 29. The bindings are installed on the class between
// assembling and running it.
class qx_file_bind : public qx_test_kesmachine {};

TEST_F(qx_file_bind, write_and_read_back_from_a_script) {
  // The folder is the current directory while this object lives, so the script can use a bare file
  // name.
  qx_test_folder dir;
  qx_tkesclass* c = assemble("Files",
                             "dim h, int\n"
                             "dim v, int\n"
                             "dim f, float\n"
                             "pushstring $a1\n"
                             "callcfunction qx_file_open, string::out.bin, h, 0\n"
                             "callcfunction qx_file_writeint16, h, -2\n"
                             "callcfunction qx_file_writefloat, h, 2.5\n"
                             "callcfunction qx_file_writestring, h, string::Hello\n"
                             "callcfunction qx_file_close, h\n"
                             "callcfunction qx_file_getsize, string::out.bin\n"
                             "mov $d4, $d0\n"
                             "callcfunction qx_file_open, string::out.bin, h, 1\n"
                             "callcfunction qx_file_readuint16, h, v\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_file_readfloat, h, f\n"
                             "callcfunction qx_file_readstring, h, $a1\n"
                             "callcfunction qx_file_getpos, h\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_file_read, h, 0, 4\n"
                             "mov $d7, $d0\n"
                             "callcfunction qx_file_asyncread, 0\n"
                             "mov $d8, $d0\n"
                             "callcfunction qx_file_close, h\n"
                             "callcfunction qx_file_getcurrentdirectory, $a1\n"
                             "mov $a9, $a1\n"
                             "popstring\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_file_ginstall(c);
  // The run must return 0 although two calls are reported: a report does not end the script.
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  // A string takes a fixed 512 bytes in the file however short it is, so Hello brings the total to
  // 518.
  EXPECT_EQ(qx_kes_getvariableint(12), 2 + 4 + 512) << "getsize by name";
  EXPECT_EQ(qx_kes_getvariableint(15), 2) << "bytes read";
  // The script wrote -2; its 16 bits read without a sign are 65534.
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "v")), 0xFFFE) << "read back by reference, unsigned";
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(qx_kes_getnamedvariable(c, "f")), 2.5f);
  // The position equals the file size, so the three reads used up exactly what the three writes
  // produced.
  EXPECT_EQ(qx_kes_getvariableint(18), 518);
  EXPECT_EQ(qx_kes_getvariableint(21), -1) << "an absent buffer answers -1";
  EXPECT_EQ(qx_kes_getvariableint(24), 0) << "an absent record answers 0";
  EXPECT_EQ(std::string(static_cast<const char*>(qx_from32(qx_kes_getvariablevoid(29)))), dir.folder)
      << "the directory text written into the script's buffer";
  // The file holds the values the script wrote, byte for byte.
  std::vector<uint8_t> bytes = qx_test_readfile(dir.folder + "out.bin");
  ASSERT_EQ(bytes.size(), 518u);
  EXPECT_EQ(qx_rd16(bytes.data()), 0xFFFE);
  EXPECT_EQ(qx_rdf32(bytes.data() + 2), 2.5f);
  // Six bytes are compared, so the zero after Hello is checked too.
  EXPECT_EQ(std::memcmp(bytes.data() + 6, "Hello", 6), 0);
  // Two reports, five lines each, naming this module's source.
  ASSERT_EQ(lines.size(), 10u);
  // The read with a null buffer is the script's 19th line and the asyncread its 21st, counting
  // from 1. The second report starts at lines[5], which puts its line number at lines[7].
  EXPECT_EQ(lines[2], "  Error KES line:19");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_file.cpp\"");
  EXPECT_EQ(lines[7], "  Error KES line:21");
}
