// The value dialogs under scripted input: the Ok, Cancel and close-box
// table of each, the limits of the int and float dialogs, the id dialog's
// 32 boxes with None, All and Invert; each answered by its plug-in hook
// with the same result; and the script faces that write the values back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_lowdriver_headless.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_kes.h"

namespace {

constexpr int32_t kbackspace = 0x0E;

// What a user does in a dialog, in order.
enum action { ok, cancel, closebox, edit, none, all, invert, box31 };

}  // namespace

// Each table test builds its input with script(), calls the dialog, checks the value it left, then
// calls stop() so that the next case starts with input of its own.
class qx_winbox_valuedialog : public qx_test_dialog {
 protected:
  // Plays the actions in a dialog of w x h units whose buttons sit at the
  // given unit places; edit clears the field at (fx, fy) and types text.
  struct layout {
    // The tables fill this struct by position, and oky stands before cancelx: {136, 26, 2, 2, 3,
    // 14, 106} puts Ok at (3, 14) and Cancel at (106, 14).
    int32_t w, h;
    int32_t fx, fy;            // the edited field
    int32_t okx, oky, cancelx;  // the buttons, on one row
  };
  // Queues the whole run of input before the dialog exists, so it must be called before the dialog
  // function, which then meets the actions in order. The list has to end with an action that
  // closes the dialog under test.
  void script(const layout& l, const std::vector<action>& actions, const char* text, int32_t erase) {
    // Positions are worked out from the window's size alone, so w and h must match the dialog's
    // real size or the clicks land elsewhere. In gx and gy the first argument is in units and the
    // second adds pixels, here to reach inside a button or field.
    const place p = unitwindow(l.w, l.h);
    idle(2);
    for (action a : actions) {
      switch (a) {
        case ok: click(p.gx(l.okx, 8), p.gy(l.oky, 8)); break;
        case cancel: click(p.gx(l.cancelx, 8), p.gy(l.oky, 8)); break;
        case closebox: close(p); break;
        case edit:
          click(p.gx(l.fx, 20), p.gy(l.fy, 8));
          idle(2);
          // With erase 0 the typed text is added to what the field holds, as in the text dialogs;
          // otherwise erase must be at least the length of the old text.
          for (int32_t i = 0; i < erase; ++i) key(kbackspace, 8);
          type(text);
          break;
        // None, All and Invert have fixed places because the id dialog alone has them; row 89 is
        // also the row of its Ok and Cancel.
        case none: click(p.gx(22, 8), p.gy(89, 8)); break;
        case all: click(p.gx(45, 8), p.gy(89, 8)); break;
        case invert: click(p.gx(64, 8), p.gy(89, 8)); break;
        // Bit n has its box in column n mod 4 and row n div 4. For 31 that is column 3 and row 7,
        // so the corner is at unit (98, 72), and the click goes 4 pixels inside.
        case box31: click(p.gx(2 + 32 * 3, 4), p.gy(2 + 10 * 7, 4)); break;
      }
      idle(3);
    }
    play();
  }
};

// The limits are 0 to 10 and the value starts at 5, so 25 comes back as 10 and -4 as 0. Cancel
// closes this dialog by itself and needs no further action.
TEST_F(qx_winbox_valuedialog, int_dialog_table) {
  const layout l{136, 26, 2, 2, 3, 14, 106};
  struct {
    const char* name;
    std::vector<action> actions;
    const char* typed;
    int32_t expected;
  } cases[] = {
      {"Ok keeps the edit held to the limits", {edit, ok}, "25", 10},
      {"the close box keeps the edit", {edit, closebox}, "7", 7},
      {"Cancel restores the value passed in", {edit, cancel}, "7", 5},
      {"below the minimum", {edit, ok}, "-4", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Three backspaces are more than the single character of 5 needs.
    script(l, c.actions, c.typed, 3);
    int32_t value = 5;
    qx_winbox_modify("Number", &value, 0, 10, 0, 0);
    EXPECT_EQ(value, c.expected);
    stop();
  }
}

// With limits of -1 and 10, typing -3 and using the close box gives -1: the limits hold on that
// way out too, not just on Ok.
TEST_F(qx_winbox_valuedialog, float_dialog_table) {
  const layout l{136, 26, 2, 1, 3, 14, 106};
  struct {
    const char* name;
    std::vector<action> actions;
    const char* typed;
    float expected;
  } cases[] = {
      {"Ok after an edit", {edit, ok}, "2.5", 2.5f},
      {"above the maximum snaps to it", {edit, ok}, "99", 10.0f},
      {"the close box keeps the edit", {edit, closebox}, "-3", -1.0f},
      {"Cancel restores", {edit, cancel}, "2.5", 1.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script(l, c.actions, c.typed, 12);
    float value = 1.25f;
    qx_winbox_floatmodify("Ignored", &value, -1.0f, 10.0f, 0, 0);
    EXPECT_FLOAT_EQ(value, c.expected);
    stop();
  }
  // The caller's title is not shown: two titles, one picture.
  std::vector<uint8_t> frames[2];
  const char* titles[2] = {"Float modifier", "Another title"};
  for (int32_t i = 0; i < 2; ++i) {
    script(l, {closebox}, "", 0);
    float value = 1.0f;
    qx_winbox_floatmodify(titles[i], &value, 0.0f, 2.0f, 0, 0);
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    // The surface is copied once the dialog has returned and before stop() and the second run,
    // since both runs are compared afterwards. The copy takes pitch x sizey bytes, so whole rows
    // are compared.
    frames[i].assign(s->pixels, s->pixels + s->pitch * s->sizey);
    stop();
  }
  EXPECT_TRUE(frames[0] == frames[1]);
}

// Unlike in the number dialogs, Cancel here puts the old text back without closing, so each Cancel
// row needs an Ok or close box after it to let the call return.
TEST_F(qx_winbox_valuedialog, text_dialogs_table) {
  const layout l{264, 26, 2, 2, 2, 14, 234};
  struct {
    const char* name;
    std::vector<action> actions;
    const char* expected;
  } cases[] = {
      {"Ok keeps the edit", {edit, ok}, "oldxyz"},
      {"the close box keeps the edit", {edit, closebox}, "oldxyz"},
      {"Cancel restores and stays open, then Ok", {edit, cancel, ok}, "old"},
      {"Cancel restores and stays open, then the close box", {edit, cancel, closebox}, "old"},
  };
  for (bool password : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (password ? " (password)" : ""));
      // Nothing is erased, so xyz lands behind the old text and gives oldxyz.
      script(l, c.actions, "xyz", 0);
      char text[512] = "old";
      if (password) qx_winbox_passwordmodify("Key", text, 0, 0);
      else qx_winbox_stringmodify("Name", text, 0, 0);
      EXPECT_STREQ(text, c.expected);
      stop();
    }
  }
}

TEST_F(qx_winbox_valuedialog, id_dialog_table) {
  // The field place is 0, 0 because no row of this table uses edit.
  const layout l{130, 101, 0, 0, 1, 89, 100};
  struct {
    const char* name;
    std::vector<action> actions;
    uint32_t expected;
  } cases[] = {
      {"All", {all, ok}, 0xFFFFFFFFu},
      {"Invert", {invert, ok}, 0xFFFF0000u},
      {"box 31 toggles the top bit", {box31, ok}, 0x8000FFFFu},
      {"box 31 twice", {box31, box31, ok}, 0x0000FFFFu},
      {"Cancel restores and stays open", {none, cancel, ok}, 0x0000FFFFu},
      {"the close box keeps the edit", {none, closebox}, 0u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script(l, c.actions, "", 0);
    // Starting with just the low 16 bits set gives every action a result of its own: All fills the
    // upper half, Invert swaps the halves to 0xFFFF0000, and box 31 adds 0x80000000.
    int32_t id = 0x0000FFFF;
    qx_winbox_idmodify("Id", &id, 0, 0);
    // The id is signed, so it is compared as an unsigned bit pattern; with all bits set it would
    // otherwise read -1.
    EXPECT_EQ(static_cast<uint32_t>(id), c.expected);
    stop();
  }
}

// Each hook answers as a user would have: the caller gets the same values.
TEST_F(qx_winbox_valuedialog, hooks_answer_in_place) {
  // The hooks are plain function pointers made from lambdas without captures, so they can reach
  // this list only because it is static. It outlives the test body, hence the clear before use.
  static std::vector<std::string> seen;
  seen.clear();
  // Parameter 0 is the title, 1 the value, 2 and 3 the limits, 4 and 5 the last two arguments of
  // the call. Writing parameter 1 is what changes the caller's value.
  auto intanswer = +[]() -> int32_t {
    seen.push_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    for (int32_t i = 1; i < 6; ++i) seen.push_back(std::to_string(qx_plugin_callbackgetintparameter(i)));
    qx_plugin_callbacksetintparameter(1, 10);
    return 0;
  };
  auto floatanswer = +[]() -> int32_t {
    for (int32_t i = 1; i < 4; ++i) seen.push_back(std::to_string(qx_plugin_callbackgetfloatparameter(i)));
    qx_plugin_callbacksetfloatparameter(1, 2.5f);
    return 0;
  };
  // Serves both the string and the password hook. The text is edited through the pointer in
  // parameter 1, so no set call is needed; parameter 2 is recorded to tell the two calls apart, 3
  // and then 5.
  auto textanswer = +[]() -> int32_t {
    qx_str_append(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), "xyz");
    seen.push_back(std::to_string(qx_plugin_callbackgetintparameter(2)));
    return 0;
  };
  auto idanswer = +[]() -> int32_t {
    qx_plugin_callbacksetintparameter(1, ~qx_plugin_callbackgetintparameter(1));
    return 0;
  };
  qx_test_hook a("qx_winbox_modifycb", intanswer), b("qx_winbox_floatmodifycb", floatanswer),
      c("qx_winbox_stringmodifycb", textanswer), d("qx_winbox_passwordmodifycb", textanswer),
      e("qx_winbox_idmodifycb", idanswer);
  // No clicks or keys are queued, so the answers can come only from the hooks.
  play(0);
  int32_t value = 5, id = 0x0000FFFF;
  float f = 1.25f;
  char text[512] = "old", secret[512] = "old";
  qx_winbox_modify("Number", &value, 0, 10, 7, 8);
  qx_winbox_floatmodify("Float", &f, -1.0f, 10.0f, 0, 0);
  qx_winbox_stringmodify("Name", text, 3, 4);
  qx_winbox_passwordmodify("Key", secret, 5, 6);
  qx_winbox_idmodify("Id", &id, 0, 0);
  EXPECT_EQ(value, 10);
  EXPECT_FLOAT_EQ(f, 2.5f);
  EXPECT_STREQ(text, "oldxyz");
  EXPECT_STREQ(secret, "oldxyz");
  EXPECT_EQ(static_cast<uint32_t>(id), 0xFFFF0000u);
  // The entries follow the order of the calls: six from the int hook, three floats with the six
  // decimals of std::to_string, and one from each text hook. The id hook records nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"Number", "5", "0", "10", "7", "8", "1.250000", "-1.000000", "10.000000",
                                            "3", "5"}));
}

// A script's variables and buffer are edited through the bindings.
TEST_F(qx_winbox_valuedialog, script_faces_write_back) {
  qx_test_kesfresh fresh;
  // The address handed to qx_kes_execute arrives in $a0 and is kept in $a1 until the third dialog
  // uses it as its buffer.
  qx_tkesclass* c = fresh.assemble("Values",
                                   "dim n, int\n"
                                   "dim id, int\n"
                                   "mov $a1, $a0\n"
                                   "mov n, 5\n"
                                   "mov id, 65535\n"
                                   "callcfunction qx_winbox_modify, string::Number, n, 0, 10, 0, 0\n"
                                   "callcfunction qx_winbox_idmodify, string::Id, id, 0, 0\n"
                                   "callcfunction qx_winbox_stringmodify, string::Name, $a1, 0, 0\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_winbox_ginstall(c);
  // One run of the script opens three dialogs in turn, so the input for all of them is queued
  // beforehand in the order of the script's calls, each with the positions of its own window.
  const place number = unitwindow(136, 26), ident = unitwindow(130, 101), name = unitwindow(264, 26);
  idle(2);
  click(number.gx(2, 20), number.gy(2, 8));
  idle(2);
  // One backspace removes the 5 that the script put in n, so the field then holds just 8.
  key(kbackspace, 8);
  type("8");
  idle(2);
  click(number.gx(3, 8), number.gy(14, 8));
  idle(3);
  // All and then Ok turn 65535 into 32 set bits, which the script's int variable reads as -1.
  click(ident.gx(45, 8), ident.gy(89, 8));
  idle(3);
  click(ident.gx(1, 8), ident.gy(89, 8));
  idle(3);
  click(name.gx(2, 20), name.gy(2, 8));
  idle(2);
  type("xyz");
  idle(2);
  click(name.gx(2, 8), name.gy(14, 8));
  play();
  char* text = static_cast<char*>(qx_mem_clearalloc(512, __FILE__, __LINE__));
  // The dialog's xyz is added to this text, and the result is read back from the same buffer after
  // the script has ended.
  qx_str_copy(text, "old");
  EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, qx_to32(text)), 0);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "n")), 8);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "id")), -1);
  EXPECT_STREQ(text, "oldxyz");
  qx_mem_dealloc(text, __FILE__, __LINE__);
}
