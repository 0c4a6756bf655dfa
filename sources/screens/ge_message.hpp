// ge_message: the e-mail inbox.
//
// The mails a level has sent the player (at most six, in the order they
// came) and the modal screen that shows them: a list of six rows, each an
// icon telling whether the mail was read with its subject beside it, and a
// reader view of one mail with the sender's picture, the subject, the
// sender's three captions and the message. The inbox keeps its mails between
// showings; the game flow deletes it after every level.
//
// A press on a row's icon opens that mail (and marks it read) from the next
// frame on; the back-to-list button returns to the list. The back button
// (list only) ends the screen with result 0, the close button (both views)
// with result 1.
//
// Calls: the module manager, ge_button, ge_mouse, ge_font, ge_subtitle,
// ge_inventory (the item bar's pocket-device look), qx_bitmap, qx_screen.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "qx_bitmap.hpp"

class ge_button;

class ge_message : public qx_singleton<ge_message>, public ge_gameenginemodule {
 public:
  static constexpr int32_t kMails = 6;

  struct mail {
    qx_bitmap* picture = nullptr;  // the sender's, owned
    int32_t subject = -1;          // locale indexes
    int32_t captions[3] = {-1, -1, -1};
    int32_t message = -1;
    int32_t read = 0;
  };

  // Named "ge_message".
  ge_message();
  // Leaves the module manager's list, releases the screen and frees every
  // mail's picture.
  ~ge_message() override;
  ge_message(const ge_message&) = delete;
  ge_message& operator=(const ge_message&) = delete;

  // Appends a mail (unread) and gives the pocket-device button its new-mail
  // look; with six mails held it says "Error, email overflow!" on the
  // console and changes nothing.
  void addemail(const char* picture, const char* subject, const char* caption1, const char* caption2,
                const char* caption3, const char* message);
  // The screen's pictures and buttons loaded; the list shown; result -1.
  void init();
  // The screen's pictures and buttons freed; the mails stay.
  void release();
  void update() override;
  void display() override;

  int32_t getcount() const { return count; }
  const mail& getmail(int32_t i) const { return mails[i < 0 ? 0 : i >= kMails ? kMails - 1 : i]; }
  // The mail shown in the reader view, -1 while the list is shown.
  int32_t getopenmail() const { return openmail; }
  ge_button* getbackbutton() const { return backbutton; }
  ge_button* getclosebutton() const { return closebutton; }
  ge_button* getlistbutton() const { return listbutton; }

  // 0 back to the pocket device, 1 closed, -1 from init until then.
  static inline int32_t result = -1;

 private:
  void drawlist();
  void drawmail();

  qx_bitmap* mailbackground = nullptr;
  qx_bitmap* listbackground = nullptr;
  ge_button* backbutton = nullptr;
  ge_button* closebutton = nullptr;
  ge_button* listbutton = nullptr;  // back to the list, in the reader view
  qx_bitmap* emptyrow = nullptr;
  qx_bitmap* unreadicon = nullptr;
  qx_bitmap* readicon = nullptr;
  int32_t openmail = -1;
  int32_t count = 0;
  mail mails[kMails];
};
