// One GUI pass of 300 widgets (100 texts, 100 boxes with borders, 100 buttons with labels):
// recording the draws and building the batched vertex list, against Dear ImGui building the
// same screen into its draw lists in the same run. Counters: draw calls and vertices.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GuiMesh.h"
#include "engine/input/Input.h"
#include "engine/io/Resources.h"
#include "game/gui/GUIM.h"
#include "game/gui/TEX.h"

namespace {

// Builds one screen of widgets again in every iteration, once through GUIM and engine::GUI and
// once through ImGui, and times only the CPU work, as no renderer takes the result. Both
// benchmarks take their rectangles from Layout and call SetupToolkit first. The toolkit's mesh is
// read after EndFrame and ImGui's draw data after Render, so the counters describe the last pass,
// not a sum.
constexpr int kEach = 100;  // of texts, boxes and buttons

// Ten columns 190 apart and ten rows 100 apart, with the same index in each vector for one cell.
// Widget 37 is column 7, row 3: x = 1330, y = 300, so its text starts at (1340, 310) and its
// button at (1430, 340). The last cell ends at (1890, 980), inside 1920x1080, so no widget falls
// off the screen.
struct Layout {
  std::vector<std::string> labels;
  std::vector<Rect> text, box, button;
  Layout() {
    for (int i = 0; i < kEach; ++i) {
      float x = static_cast<float>(i % 10) * 190.0f, y = static_cast<float>(i / 10) * 100.0f;
      labels.push_back("Widget " + std::to_string(i));
      text.push_back({x + 10, y + 10, 170, 24});
      box.push_back({x + 10, y + 40, 80, 24});
      button.push_back({x + 100, y + 40, 80, 40});
    }
  }
};

void SetupToolkit() {
  engine::Screen::width = 1920;
  engine::Screen::height = 1080;
  TEX::Init();
  GUIM::Init();
  GUIM::LoadFont();
  GUIM::tButton = TEX::tBlack;
}

void BM_ToolkitPass(benchmark::State& state) {
  SetupToolkit();
  Layout l;
  for (auto _ : state) {
    engine::Input::BeginFrame(0.016f);
    engine::GUI::BeginFrame();
    for (int i = 0; i < kEach; ++i) {
      GUIM::DrawText(l.text[static_cast<size_t>(i)], l.labels[static_cast<size_t>(i)], 3, BaseColor::White, 0, 14,
                     false);
      // Border first, then fill, the same order as AddRect and AddRectFilled in the ImGui pass.
      GUIM::DrawBoxBorder(l.box[static_cast<size_t>(i)], TEX::tWhite, 1.0f);
      engine::GUI::DrawTexture(l.box[static_cast<size_t>(i)], TEX::tGray4);
      GUIM::Button(l.button[static_cast<size_t>(i)], BaseColor::Gray, "OK", 4, BaseColor::White, 0, 14, false);
    }
    engine::GUI::EndFrame();  // the quads are written while recording; this orders and batches them
    benchmark::DoNotOptimize(engine::GUI::mesh().vertices.data());
  }
  const engine::GuiMesh& mesh = engine::GUI::mesh();
  state.counters["draw_calls"] = static_cast<double>(mesh.batches.size());
  state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
  state.counters["commands"] = static_cast<double>(engine::GUI::commands().size());
}
BENCHMARK(BM_ToolkitPass);

void BM_ImGuiPass(benchmark::State& state) {
  SetupToolkit();
  Layout l;
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1920, 1080);
  io.IniFilename = nullptr;
  // The same font at the same pixel size (font size 14 at 1080 pixels high is 21 pixels).
  std::vector<uint8_t> ttf = *engine::Resources::ReadBytes("Fonts/RussoOne-Regular");
  ImFontConfig cfg;
  // The vector keeps ownership of the font bytes; otherwise the atlas would free memory it did not
  // allocate. So ttf must outlive the context, which is destroyed before this function returns.
  cfg.FontDataOwnedByAtlas = false;
  io.Fonts->AddFontFromMemoryTTF(ttf.data(), static_cast<int>(ttf.size()), 21.0f, &cfg);
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
  int drawCalls = 0, vertices = 0;
  for (auto _ : state) {
    io.DeltaTime = 0.016f;
    ImGui::NewFrame();
    // SetCursorPos counts from the window's corner but the draw list uses screen coordinates; a
    // window at (0, 0) makes the two agree.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int i = 0; i < kEach; ++i) {
      const Rect& t = l.text[static_cast<size_t>(i)];
      const Rect& b = l.box[static_cast<size_t>(i)];
      const Rect& k = l.button[static_cast<size_t>(i)];
      ImGui::SetCursorPos(ImVec2(t.x, t.y));
      ImGui::TextUnformatted(l.labels[static_cast<size_t>(i)].c_str());
      dl->AddRect(ImVec2(b.x - 1, b.y - 1), ImVec2(b.xMax() + 1, b.yMax() + 1), IM_COL32(255, 255, 255, 255));
      dl->AddRectFilled(ImVec2(b.x, b.y), ImVec2(b.xMax(), b.yMax()), IM_COL32(89, 89, 89, 255));
      ImGui::SetCursorPos(ImVec2(k.x, k.y));
      // ImGui derives a button's identity from its label, and all of these say "OK", so the index
      // keeps them distinct.
      ImGui::PushID(i);
      ImGui::Button("OK", ImVec2(k.width, k.height));
      ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();
    ImDrawData* d = ImGui::GetDrawData();
    drawCalls = vertices = 0;
    for (int n = 0; n < d->CmdListsCount; ++n) {
      drawCalls += d->CmdLists[n]->CmdBuffer.Size;
      vertices += d->CmdLists[n]->VtxBuffer.Size;
    }
    benchmark::DoNotOptimize(d);
  }
  state.counters["draw_calls"] = drawCalls;
  state.counters["vertices"] = vertices;
  // The library may call this function several times to settle the iteration count, so each call
  // must leave no context behind.
  ImGui::DestroyContext();
}
BENCHMARK(BM_ImGuiPass);

}  // namespace
