/*
 * Tests the standard menu table and the event bus. The bus tests check that publish returns the
 * number of live subscribers and stops counting dropped receivers. They also check that each
 * subscriber gets its own copy, that events from concurrent publishers reach every subscriber in
 * one shared order, and that a channel's recv ends once all senders are gone.
 */
#include "app_bus/bus.h"

#include <gtest/gtest.h>

#include <thread>

namespace app_bus {
namespace {

// Walks every menu in order against one flat row table, checking each item's label, id, shortcut
// and separator flag, and that items are enabled and have no icon by default.
TEST(StandardMenu, Table) {
  const AppMenu m = AppMenu::standard();
  ASSERT_EQ(m.menus.size(), 3u);
  EXPECT_EQ(m.menus[0].label, "Archivo");
  EXPECT_EQ(m.menus[1].label, "Editar");
  EXPECT_EQ(m.menus[2].label, "Ayuda");
  EXPECT_EQ(m.menus[0].items.size(), 4u);
  EXPECT_EQ(m.menus[1].items.size(), 5u);
  EXPECT_EQ(m.menus[2].items.size(), 2u);

  struct Row {
    const char* label;
    const char* id;
    std::optional<std::string> shortcut;
    bool separator;
  };
  const std::vector<Row> rows = {
      {"Nuevo", "file.new", "Ctrl+N", false},          {"Abrir\xE2\x80\xA6", "file.open", "Ctrl+O", false},
      {"Guardar", "file.save", "Ctrl+S", false},       {"Cerrar", "file.close", "Ctrl+W", true},
      {"Deshacer", "edit.undo", "Ctrl+Z", false},      {"Rehacer", "edit.redo", "Ctrl+Y", false},
      {"Cortar", "edit.cut", "Ctrl+X", true},          {"Copiar", "edit.copy", "Ctrl+C", false},
      {"Pegar", "edit.paste", "Ctrl+V", false},        {"Atajos", "help.shortcuts", "F1", false},
      {"Acerca de", "help.about", std::nullopt, false},
  };
  size_t k = 0;
  for (const Menu& menu : m.menus) {
    for (const MenuItem& item : menu.items) {
      ASSERT_LT(k, rows.size());
      const Row& r = rows[k++];
      SCOPED_TRACE(r.label);
      EXPECT_EQ(item.label, r.label);
      EXPECT_EQ(item.id, r.id);
      EXPECT_EQ(item.shortcut, r.shortcut);
      EXPECT_EQ(item.separator_before, r.separator);
      EXPECT_TRUE(item.enabled);
      EXPECT_FALSE(item.icon);
    }
  }
  // Together with the ASSERT_LT in the loop, this shows the menus hold exactly as many items as
  // there are rows.
  EXPECT_EQ(k, rows.size());
}

BusEvent text(std::string t) { return BusEvent{BusEvent::Text{std::move(t)}}; }

TEST(Bus, CountsAndDropsGoneSubscribers) {
  const Bus bus;
  // With no subscribers, publish delivers to nobody and returns 0.
  EXPECT_EQ(bus.publish(text("nobody")), 0u);
  auto a = bus.subscribe();
  std::optional<Receiver<BusEvent>> b = bus.subscribe();
  EXPECT_EQ(bus.publish(text("one")), 2u);
  b.reset();
  // Still listed until the next publish, which no longer counts it.
  EXPECT_EQ(bus.publish(text("two")), 1u);
  auto c = bus.subscribe();
  EXPECT_EQ(bus.publish(BusEvent{BusEvent::TextPair{"x", "y"}}), 2u);

  EXPECT_EQ(a.try_recv(), text("one"));
  EXPECT_EQ(a.try_recv(), text("two"));
  EXPECT_EQ(a.try_recv(), (BusEvent{BusEvent::TextPair{"x", "y"}}));
  EXPECT_EQ(a.try_recv(), std::nullopt);
  // No replay: c sees only what came after it subscribed.
  EXPECT_EQ(c.try_recv(), (BusEvent{BusEvent::TextPair{"x", "y"}}));
  EXPECT_EQ(c.try_recv(), std::nullopt);
}

// Changing one subscriber's received menu must leave the other subscriber's copy equal to the
// standard menu.
TEST(Bus, EachSubscriberOwnsItsCopy) {
  const Bus bus;
  auto a = bus.subscribe();
  auto b = bus.subscribe();
  bus.publish(BusEvent{BusEvent::Menu{"m", AppMenu::standard()}});
  auto ea = a.try_recv();
  auto eb = b.try_recv();
  ASSERT_TRUE(ea && eb);
  std::get<BusEvent::Menu>(ea->kind).menu.menus[0].items[0].label = "changed";
  EXPECT_EQ(std::get<BusEvent::Menu>(eb->kind).menu, AppMenu::standard());
}

// Two publisher threads interleave their events. a is drained by a blocking reader thread and b is
// drained afterwards with try_recv. Equal sequences show that both subscribers saw one and the
// same order.
TEST(Bus, OneOrderForAllSubscribersAcrossThreads) {
  const Bus bus;
  auto a = bus.subscribe();
  auto b = bus.subscribe();
  constexpr int kEach = 200;
  auto publisher = [&](std::string who) {
    for (int i = 0; i < kEach; ++i) bus.publish(text(who + std::to_string(i)));
  };
  std::thread t1(publisher, "p");
  std::thread t2(publisher, "q");
  // A reader on its own thread, waiting for events.
  std::vector<BusEvent> seen_a;
  std::thread reader([&] {
    // Exactly 2 * kEach events are taken, one per publish from both threads, so the reader cannot
    // block once all are sent.
    for (int i = 0; i < 2 * kEach; ++i) seen_a.push_back(*a.recv());
  });
  t1.join();
  t2.join();
  reader.join();
  std::vector<BusEvent> seen_b;
  while (auto e = b.try_recv()) seen_b.push_back(std::move(*e));
  EXPECT_EQ(seen_a.size(), 2u * kEach);
  EXPECT_EQ(seen_a, seen_b);
}

// A value sent before the last sender is dropped is still delivered; only after it does recv
// return nullopt.
TEST(Channel, RecvEndsWhenSendersAreGone) {
  auto [tx, rx] = make_channel<int>();
  std::optional<Sender<int>> sender(std::move(tx));
  EXPECT_TRUE(sender->send(1));
  sender.reset();
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), std::nullopt);
}

}  // namespace
}  // namespace app_bus
