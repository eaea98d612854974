// The main screen's state rules as sequences of presses against the state they must leave.
#include "core/screen/UiState.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quorvel {
namespace {

// Plays sequences of presses against the screen state and checks what each one leaves behind. A
// step pairs a function, which takes the state by value and returns the next one, with the values
// expected afterwards. The small factories below wrap the real press functions so that a scenario
// reads as a table. One test feeds each result into the following step, so a step depends on all
// those before it in its scenario. Two further tests cover the starting state and which toolbar
// button is lit.
struct Step {
    const char* event;
    std::function<UiState(UiState)> apply;
    // Expected afterwards.
    const char* tool;
    const char* shapeKind;
    std::optional<Popover> popover;
    // Colour and size default to the starting values, so a row names them only once they differ.
    // State carries over: after a blue swatch, the later rows of that scenario must repeat
    // "#2563eb". A size can only be given after a colour, hence "ink", 3 in the eraser row.
    const char* color = "ink";
    double size = 6;
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

// The lambda keeps only the pointer, so the text must outlive the step, as string literals do. The
// result of parseTool is dereferenced unchecked, so rows may only use names it knows.
auto tool(const char* t) { return [t](UiState s) { return pressTool(std::move(s), *parseTool(t)); }; }
auto shapes() { return [](UiState s) { return pressShapes(std::move(s)); }; }
auto swatch(const char* c) { return [c](UiState s) { return pressSwatch(std::move(s), c); }; }
auto sizeOf(double n) { return [n](UiState s) { return pressSize(std::move(s), n); }; }
auto toggle(Popover p) { return [p](UiState s) { return togglePopover(std::move(s), p); }; }
auto close() { return [](UiState s) { return closePopover(std::move(s)); }; }
auto choose(const char* k) { return [k](UiState s) { return chooseShape(std::move(s), parseItemKind(k)); }; }
// Goes through keyTool, not pressTool, because keys follow another popover rule: with Shapes open,
// key E gives the eraser and leaves the popover open, while a tool button closes it.
auto key(const char* t) { return [t](UiState s) { return keyTool(std::move(s), *parseTool(t)); }; }

constexpr auto none = std::nullopt;

// The scenarios build on these defaults: their first rows expect rect, ink and 6 without having
// set them.
TEST(UiState, StartsWithThePenInInkAtSixWithRectRemembered) {
    const UiState ui;
    EXPECT_EQ(toolName(ui.tool), "pen");
    EXPECT_EQ(kindName(ui.shapeKind), "rect");
    EXPECT_EQ(ui.color, "ink");
    EXPECT_EQ(ui.size, 6);
    EXPECT_EQ(ui.openPopover, none);
}

TEST(UiState, FollowsEveryRuleOfToolsAndPopovers) {
    // Each row reads: event, press, then the expected tool, remembered kind and popover. Tool and
    // remembered kind can part ways: after "Measure an angle" and key P the tool is pen, but the
    // kind stays angle.
    const std::vector<Scenario> scenarios = {
        {"shapes button takes the remembered kind and opens its popover",
         {{"Shapes", shapes(), "rect", "rect", Popover::Shapes},
          {"Shapes again closes it, the shape tool stays", shapes(), "rect", "rect", none}}},
        {"a shape tool already on is kept by Shapes",
         {{"choose circle", choose("circle"), "circle", "circle", none},
          {"Shapes", shapes(), "circle", "circle", Popover::Shapes}}},
        {"choosing an entry sets kind and tool and closes",
         {{"Shapes", shapes(), "rect", "rect", Popover::Shapes},
          {"Hexagon", choose("hexagon"), "hexagon", "hexagon", none}}},
        {"measure links remember their kind for S",
         {{"Measurements", toggle(Popover::Measure), "pen", "rect", Popover::Measure},
          {"Measure an angle", choose("angle"), "angle", "angle", none},
          {"key P", key("pen"), "pen", "angle", none}}},
        {"every tool button closes the popover",
         {{"Background", toggle(Popover::Background), "pen", "rect", Popover::Background},
          {"Eraser", tool("eraser"), "eraser", "rect", none},
          {"Delete", toggle(Popover::Delete), "eraser", "rect", Popover::Delete},
          {"Move & zoom", tool("hand"), "hand", "rect", none},
          {"Measurements", toggle(Popover::Measure), "hand", "rect", Popover::Measure},
          {"Select", tool("select"), "select", "rect", none}}},
        {"one popover at a time; its own button closes it",
         {{"Background", toggle(Popover::Background), "pen", "rect", Popover::Background},
          {"Measurements", toggle(Popover::Measure), "pen", "rect", Popover::Measure},
          {"Measurements again", toggle(Popover::Measure), "pen", "rect", none}}},
        {"swatches and sizes leave the popover open",
         {{"Shapes", shapes(), "rect", "rect", Popover::Shapes},
          {"blue", swatch("#2563eb"), "rect", "rect", Popover::Shapes, "#2563eb"},
          {"size 12", sizeOf(12), "rect", "rect", Popover::Shapes, "#2563eb", 12},
          {"board touched", close(), "rect", "rect", none, "#2563eb", 12}}},
        {"a swatch turns the eraser into the pen",
         {{"Eraser", tool("eraser"), "eraser", "rect", none},
          {"red", swatch("#e5484d"), "pen", "rect", none, "#e5484d"}}},
        {"a swatch turns the hand into the pen",
         {{"Move & zoom", tool("hand"), "hand", "rect", none},
          {"green", swatch("#16a34a"), "pen", "rect", none, "#16a34a"}}},
        {"a swatch keeps select, highlighter and shapes",
         {{"Select", tool("select"), "select", "rect", none},
          {"violet", swatch("#8b5cf6"), "select", "rect", none, "#8b5cf6"},
          {"Highlighter", tool("highlighter"), "highlighter", "rect", none, "#8b5cf6"},
          {"amber", swatch("#f59e0b"), "highlighter", "rect", none, "#f59e0b"},
          {"cube", choose("cube"), "cube", "cube", none, "#f59e0b"},
          {"ink", swatch("ink"), "cube", "cube", none}}},
        {"a size keeps the eraser",
         {{"Eraser", tool("eraser"), "eraser", "rect", none},
          {"size 3", sizeOf(3), "eraser", "rect", none, "ink", 3}}},
        {"keys change the tool but never close a popover",
         {{"Shapes", shapes(), "rect", "rect", Popover::Shapes},
          {"key E", key("eraser"), "eraser", "rect", Popover::Shapes},
          {"key Space", key("hand"), "hand", "rect", Popover::Shapes}}},
    };
    for (const Scenario& scenario : scenarios) {
        // A fresh state for each scenario, so their order doesn't matter.
        UiState ui;
        for (const Step& step : scenario.steps) {
            ui = step.apply(ui);
            // The trace lasts to the end of this loop body, so a failed check below names its
            // scenario and step.
            SCOPED_TRACE(std::string(scenario.name) + " / " + step.event);
            EXPECT_EQ(toolName(ui.tool), step.tool);
            EXPECT_EQ(kindName(ui.shapeKind), step.shapeKind);
            EXPECT_EQ(ui.openPopover, step.popover);
            EXPECT_EQ(ui.color, step.color);
            EXPECT_EQ(ui.size, step.size);
        }
    }
}

TEST(UiState, HighlightsTheToolsButtonAndShapesForEveryShapeKind) {
    const struct {
        const char* tool;
        const char* button;
        bool lit;
    } rows[] = {
        {"pen", "pen", true},         {"pen", "magic", false},    {"eraser", "eraser", true}, {"hand", "hand", true},
        {"rect", "shapes", true},     {"angle", "shapes", true},  {"ruler", "shapes", true},  {"numberLine", "shapes", true},
        {"select", "shapes", false},  {"highlighter", "shapes", false}, {"angle", "select", false},
    };
    for (const auto& row : rows) {
        UiState ui;
        // Sets the tool directly, without a press, so the remembered kind stays rect. The angle
        // row must still light "shapes", and the select row must not, which shows that the tool
        // decides and not the remembered kind.
        ui.tool = *parseTool(row.tool);
        EXPECT_EQ(isToolHighlighted(ui, row.button), row.lit) << row.tool << " / " << row.button;
    }
}

}  // namespace
}  // namespace quorvel
