// The watchdog's registry and texts, its sequences through the runtime, and the small routines
// around start-up and presents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "banco.h"
#include "brisole_ui/eventloop.h"
#include "brisole_ui/runtime.h"
#include "brisole_ui/texto.h"
#include "brisole_ui/vigia.h"
#include "prueba_app.h"

namespace {

using brisole_ui::eventloop::vigia::Vigia;
using testing::HasSubstr;
using testing::Not;

const char* kT4 =
    "brisole: update bloqueó el hilo de UI 150 ms (a.cpp:3) — el trabajo pesado va a un worker (ver "
    "COMPUTO-FUERA-DEL-HILO-UI.md)";
const char* kT5 = "brisole: update bloqueó el hilo de UI 200 ms (a.cpp:3) — peor de 3 veces en este sitio";

TEST(Vigia, UpdateSiteReportsFirstThenOnlyNewWorsts) {
  Vigia v;
  EXPECT_EQ(v.registrar("a.cpp:3", 150, 100), std::optional<std::string>(kT4));
  EXPECT_EQ(v.registrar("a.cpp:3", 120, 100), std::nullopt);
  EXPECT_EQ(v.registrar("a.cpp:3", 200, 100), std::optional<std::string>(kT5));
  EXPECT_EQ(v.sitio("a.cpp:3")->veces, 3u);
  // Another site is its own key with its own first notice; a fast call registers nothing.
  EXPECT_TRUE(v.registrar("b.cpp:9", 100, 100).has_value());  // exactly the threshold is slow
  EXPECT_EQ(v.registrar("c.cpp:1", 99.9, 100), std::nullopt);
  EXPECT_EQ(v.sitio("c.cpp:1"), nullptr);
  EXPECT_EQ(v.registrar("d.cpp:1", 1000, 0), std::nullopt);
}

TEST(Vigia, ViewTextsCarryTheFrameRateCeiling) {
  Vigia v;
  EXPECT_EQ(v.registrar_vista("view()", 20.0, 16.0),
            std::optional<std::string>(
                "brisole: view() tardó 20.0 ms y corre en CADA cuadro — si la ventana repinta en continuo, eso es un "
                "techo de 50 fps; el trabajo pesado se precomputa en `update` o va a un worker (ver "
                "COMPUTO-FUERA-DEL-HILO-UI.md)"));
  EXPECT_EQ(v.registrar_vista("view()", 19.0, 16.0), std::nullopt);
  EXPECT_EQ(v.registrar_vista("view()", 25.0, 16.0),
            std::optional<std::string>("brisole: view() tardó 25.0 ms (techo 40 fps) — peor de 3 cuadros"));
  // Below 1e-9 ms the ceiling is 1e12 fps.
  Vigia w;
  auto tiny = w.registrar_vista("view()", 1e-12, 1e-15);
  ASSERT_TRUE(tiny);
  EXPECT_THAT(*tiny, HasSubstr("techo de 1000000000000 fps"));
}

TEST(Vigia, ShortNames) {
  using brisole_ui::eventloop::vigia::nombre_corto;
  EXPECT_EQ(nombre_corto("/src/brisole/brisole-ui/include/brisole_ui/runtime.h"), "include/brisole_ui/runtime.h");
  EXPECT_EQ(nombre_corto("/a/brisole-ui/x/brisole-ui/y.cpp"), "y.cpp");
  EXPECT_EQ(nombre_corto("/elsewhere/z.cpp"), "/elsewhere/z.cpp");
}

TEST(Texto, FormatsPlaceholders) {
  using brisole_ui::texto::format;
  EXPECT_EQ(format("{} y {:.1f} y {:.0f}", "a", 2.25, 99.5), "a y 2.2 y 100");
  EXPECT_EQ(format("{}/{}", 3u, std::string("x")), "3/x");
  EXPECT_EQ(format("sin {}"), "sin {}");
}

TEST(Eventloop, PresentSwitchRule) {
  using brisole_ui::eventloop::switch_present;
  struct Caso {
    std::optional<std::string_view> value;
    bool on;
  };
  for (const Caso& c : {Caso{std::nullopt, true}, Caso{"0", false}, Caso{"no", false}, Caso{"off", false},
                        Caso{"OFF", true}, Caso{" off", true}, Caso{"false", true}, Caso{"", true}}) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    EXPECT_EQ(switch_present(c.value), c.on);
  }
}

TEST(Eventloop, MilestoneText) {
  EXPECT_EQ(brisole_ui::eventloop::texto_hito("run:entrada", 1700000000123u),
            "[brisole-timing] run:entrada epoch_ms=1700000000123");
  EXPECT_EQ(brisole_ui::eventloop::texto_hito("x", 0), "[brisole-timing] x epoch_ms=0");
}

// The watchdog through the runtime: update sites and the view sequence.

struct Corrida {
  std::string err;
};

Corrida correr(std::vector<std::function<void(brisole_ui::Runtime<prueba::App>&, window::FakeBackend&)>> pasos,
               std::pair<double, double> umbrales) {
  prueba::Banco banco(umbrales);
  for (auto& paso : pasos) banco.pasos.push_back([&banco, paso] { paso(*banco.rt, *banco.backend); });
  testing::internal::CaptureStderr();
  banco.correr();
  return Corrida{testing::internal::GetCapturedStderr()};
}

TEST(VigiaRuntime, SlowUpdatesPrintFirstAndNewWorstNamingTheCallSite) {
  auto slow = [](int ms) {
    return [ms](brisole_ui::Runtime<prueba::App>& rt, window::FakeBackend&) {
      rt.handle().despachar(prueba::Msg{prueba::Msg::Kind::Slow, ms, {}});
    };
  };
  Corrida c = correr({slow(150), slow(120), slow(200)}, {100.0, 0.0});
  const std::regex t4(
      "brisole: update bloqueó el hilo de UI 150 ms \\(include/brisole_ui/runtime\\.h:[0-9]+\\) — el trabajo pesado "
      "va a un worker \\(ver COMPUTO-FUERA-DEL-HILO-UI\\.md\\)\n");
  const std::regex t5(
      "brisole: update bloqueó el hilo de UI 200 ms \\(include/brisole_ui/runtime\\.h:[0-9]+\\) — peor de 3 veces en "
      "este sitio\n");
  EXPECT_TRUE(std::regex_search(c.err, t4)) << c.err;
  EXPECT_TRUE(std::regex_search(c.err, t5)) << c.err;
  EXPECT_THAT(c.err, Not(HasSubstr("120 ms")));
  // Update threshold 0: nothing, however slow.
  Corrida off = correr({slow(500)}, {0.0, 16.0});
  EXPECT_THAT(off.err, Not(HasSubstr("update bloqueó")));
}

TEST(VigiaRuntime, ViewSequenceColdThenFirstThenNewWorst) {
  // The first frame's view costs 20 ms (cold cache notice), then 18 (first registered), 17
  // (silent), 30 (new worst of 3).
  auto frame_with_cost = [](int ms) {
    return [ms](brisole_ui::Runtime<prueba::App>& rt, window::FakeBackend&) {
      prueba::mandos.view_cost = std::chrono::milliseconds(ms);
      rt.handle().despachar(prueba::Msg{prueba::Msg::Kind::Tick, 0, {}});
    };
  };
  auto first = [](brisole_ui::Runtime<prueba::App>& rt, window::FakeBackend&) {
    prueba::mandos.view_cost = std::chrono::milliseconds(20);
    rt.handle().despachar(prueba::Msg{prueba::Msg::Kind::Tick, 0, {}});
  };
  Corrida c = correr({first, frame_with_cost(18), frame_with_cost(17), frame_with_cost(30)}, {100.0, 16.0});
  EXPECT_THAT(c.err, HasSubstr("brisole: el primer view() tardó 20.0 ms — incluye cachés frías (fuentes), así que "
                               "todavía no dice nada sobre el régimen. Si se repite, se avisa de nuevo\n"));
  EXPECT_THAT(c.err, HasSubstr("brisole: view() tardó 18.0 ms y corre en CADA cuadro — si la ventana repinta en "
                               "continuo, eso es un techo de 56 fps;"));
  EXPECT_THAT(c.err, Not(HasSubstr("17.0 ms")));
  EXPECT_THAT(c.err, HasSubstr("brisole: view() tardó 30.0 ms (techo 33 fps) — peor de 3 cuadros\n"));
  EXPECT_THAT(c.err, Not(HasSubstr("view_overlay()")));
}

}  // namespace
