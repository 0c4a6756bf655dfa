// A generated program of many functions compiled from its source file: the
// class it saves is pinned by the CRC of its bytes, so that work on how
// fast the compiler looks names up and loads its source cannot change what
// it writes. The program is also run, so that the pinned class is a working
// one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_dsp.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_kescompile.h"

class qx_kesbigprogram : public qx_test_kesmachine {
 protected:
  qx_test_folder folder;
};

namespace {

// Function k of the program: two arguments, three locals, the block
// statements and a call of the function before it.
std::string bigprogramfunction(int32_t k) {
  std::string n = std::to_string(k);
  std::string s = "function f" + n + ",a,b\n"
                  "dim x,int\ndim y,int\ndim i,int\n"
                  "x=a+" + std::to_string(k % 13) + "\n"
                  "y=b+2\n"
                  "if x,<,y\nx=x+1\nelseif y,==,3,or,x,>,b\ny=y-1\nelse\nx=x-y\nendif\n"
                  "for i,0,>=,3,1\ny=y+i\nnext\n"
                  "while x,>,100\nx=x-7\nwend\n";
  if (k > 0) s += "x=f" + std::to_string(k - 1) + "(x,y)\n";
  s += "return x\nendfunction\n";
  return s;
}

std::string bigprogram(int32_t functions) {
  std::string s;
  for (int32_t k = 0; k < functions; ++k) s += "declarefunction int,f" + std::to_string(k) + ",int,a,int,b\n";
  s += "declarefunction int,main\n$d9=main()\nend $d9\nfunction main\ndim r,int\n";
  s += "r=f" + std::to_string(functions - 1) + "(5,9)\nreturn r\nendfunction\n";
  for (int32_t k = 0; k < functions; ++k) s += bigprogramfunction(k);
  return s;
}

// What function k computes, step by step as the source says.
int32_t bigprogramvalue(int32_t k, int32_t a, int32_t b) {
  int32_t x = a + k % 13, y = b + 2;
  if (x < y) x = x + 1;
  else if (y == 3 || x > b) y = y - 1;
  else x = x - y;
  for (int32_t i = 0; i <= 2; ++i) y = y + i;
  while (x > 100) x = x - 7;
  return k > 0 ? bigprogramvalue(k - 1, x, y) : x;
}

}  // namespace

TEST_F(qx_kesbigprogram, saved_class_bytes_stay_the_same) {
  const int32_t functions = 120;
  const std::string source = bigprogram(functions);
  // The second half with carriage returns, which the source reader drops.
  std::string file = source.substr(0, source.size() / 2);
  for (char ch : source.substr(source.size() / 2)) file += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  qx_test_writefile("big.kes", qx_test_bytes(file));
  qx_tkesclass* c = nullptr;
  std::vector<std::string> messages = qx_test_console([&] { c = qx_kes_compile("big.kes"); });
  ASSERT_NE(c, nullptr) << (messages.empty() ? "" : messages[0]);
  EXPECT_EQ(qx_test_kesrun(c), bigprogramvalue(functions - 1, 5, 9));
  // Operands hold addresses of the machine's heap, which move with any
  // change of what is allocated: they are left out.
  for (int32_t i = 0; i < c->nbinstruction; ++i)
    for (int32_t k = 0; k < c->instruction[i].nboperand; ++k) c->instruction[i].operand[k].voidvalue = 0;
  qx_kes_save(c, "big.kex");
  std::vector<uint8_t> bytes = qx_test_readfile("big.kex");
  // Pinned from the compiler as it was before its look-ups were reworked.
  EXPECT_EQ(bytes.size(), 1041559u);
  EXPECT_EQ(qx_dsp_getcrc(bytes.data(), static_cast<int32_t>(bytes.size())), 0xe9fcebb0u);
}
