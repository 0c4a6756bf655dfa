// Intrusive lists: every link of the chain is checked in both directions
// after each operation, against the order the test expects.
#include <gtest/gtest.h>

#include <vector>

#include "qx_list.h"

namespace {

// The chain from head, checked link by link both ways.
std::vector<qx_tlistnode*> walk(qx_tlistnode* head) {
  std::vector<qx_tlistnode*> order;
  qx_tlistnode* before = nullptr;
  for (qx_tlistnode* n = head; n; n = qx_list_getnext(n)) {
    EXPECT_EQ(qx_list_getlast(n), before);
    order.push_back(n);
    before = n;
    if (order.size() > 100) break;
  }
  return order;
}

}  // namespace

TEST(qx_list, add_addlast_addnext_build_the_expected_order) {
  qx_tlistnode a{}, b{}, c{}, d{}, e{};
  qx_tlistnode* head = reinterpret_cast<qx_tlistnode*>(0x1);
  qx_list_init(&head);
  EXPECT_EQ(head, nullptr);

  qx_list_add(&head, &c);                    // c
  qx_list_add(&head, &a);                    // a c
  qx_list_addnext(&a, &b);                   // a b c
  qx_list_addnext(&c, &e);                   // a b c e
  qx_list_addlast(&head, &e, &d);            // a b c d e
  EXPECT_EQ(walk(head), (std::vector<qx_tlistnode*>{&a, &b, &c, &d, &e}));

  qx_tlistnode f{};
  qx_list_addlast(&head, &a, &f);            // before the first: becomes the head
  EXPECT_EQ(head, &f);
  EXPECT_EQ(walk(head), (std::vector<qx_tlistnode*>{&f, &a, &b, &c, &d, &e}));
}

TEST(qx_list, delete_relinks_neighbours_and_head) {
  qx_tlistnode a{}, b{}, c{};
  qx_tlistnode* head = nullptr;
  qx_list_add(&head, &c);
  qx_list_add(&head, &b);
  qx_list_add(&head, &a);

  qx_list_delete(&head, &b);                 // middle
  EXPECT_EQ(walk(head), (std::vector<qx_tlistnode*>{&a, &c}));
  EXPECT_EQ(qx_list_getnext(&b), &c);        // the deleted node keeps its links

  qx_list_delete(&head, &a);                 // first of two
  EXPECT_EQ(head, &c);
  EXPECT_EQ(qx_list_getlast(&c), nullptr);

  qx_list_delete(&head, &c);                 // the only node
  EXPECT_EQ(head, nullptr);
}

TEST(qx_list, delete_last_node_clears_its_predecessor_link) {
  qx_tlistnode a{}, b{};
  qx_tlistnode* head = nullptr;
  qx_list_add(&head, &b);
  qx_list_add(&head, &a);
  qx_list_delete(&head, &b);
  EXPECT_EQ(walk(head), (std::vector<qx_tlistnode*>{&a}));
  EXPECT_EQ(qx_list_getnext(&a), nullptr);
}

TEST(qx_list, null_arguments_do_nothing) {
  qx_tlistnode a{};
  qx_tlistnode* head = nullptr;
  qx_list_init(nullptr);
  qx_list_add(nullptr, &a);
  qx_list_add(&head, nullptr);
  qx_list_addlast(&head, nullptr, &a);
  qx_list_addnext(nullptr, &a);
  qx_list_delete(&head, nullptr);
  qx_list_setpointer(nullptr, &a);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(qx_list_getpointer(nullptr), nullptr);
  EXPECT_EQ(qx_list_getnext(nullptr), nullptr);
  EXPECT_EQ(qx_list_getlast(nullptr), nullptr);
  qx_list_setpointer(&a, &head);
  EXPECT_EQ(qx_list_getpointer(&a), &head);
}
