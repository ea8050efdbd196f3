// The inspector host: nothing drawn before its first finished frame, the slot's frame order, the
// settings file, and which SDL events ImGui takes (an SDL window of the dummy video driver).
#include <SDL.h>
#include <imgui.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/input.hpp"
#include "menu/pc_menu.hpp"
#include "offscreen_target.hpp"
#include "opal/inspector/inspector.hpp"
#include "settings/pc_settings.hpp"
#include "support/rom_files.hpp"

namespace {

using Opal::Inspector;
using Opal::InspectorSlot;

// Display and offscreen target share this size, so (32, 32) is the centre of both.
constexpr int kSize = 64;

// Stands in for a window back end in the tests whose host has no SDL window: ImGui needs a valid
// display size before a frame starts.
void sizeDisplay() { ImGui::GetIO().DisplaySize = ImVec2(kSize, kSize); }

// A window filling the display in the port's frame-draw callback.
void drawFilledWindow() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kSize, kSize));
    // The colour must be pushed before Begin, which draws the background. Opaque red over the
    // tests' green clear gives r 255 and g 0, so one pixel tells whether the interface was drawn.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(255, 0, 0, 255));
    ImGui::Begin("Filled", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::End();
    ImGui::PopStyleColor();
}

class InspectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(test::inspector_gpu(), nullptr) << "no Vulkan device with validation layers";
        test::inspector_gpu()->log.take();
    }
    void TearDown() override {
        for (const std::string& message : test::inspector_gpu()->log.take()) ADD_FAILURE() << "Validation: " << message;
    }
    // A host without a settings file (ImGui's default would be one in the working folder).
    std::unique_ptr<Inspector> makeInspector(SDL_Window* window = nullptr) {
        // The null second argument is the swap chain: these tests draw into an offscreen target or
        // only send events.
        auto inspector = std::make_unique<Inspector>(*test::inspector_gpu()->device, nullptr,
                                                     rhi::PixelFormat::R8G8B8A8_UNORM, Inspector::GraphicsAPI::Vulkan, window);
        // GetIO refers to the context the new host has made, so this can't come before the
        // constructor.
        ImGui::GetIO().IniFilename = nullptr;
        return inspector;
    }
};

TEST_F(InspectorTest, DrawsNothingBeforeTheFirstFrameEndsAndTheLastFrameAfter) {
    InspectorSlot slot;
    test::OffscreenTarget target(kSize, kSize);
    // The slot is captured by reference, so the same lambda serves the empty slot and the host put
    // into it later.
    auto drawSlot = [&](rhi::RenderCommandList& list, rhi::RenderFramebuffer& framebuffer) { slot.draw(list, framebuffer); };
    target.render({0.0f, 1.0f, 0.0f, 1.0f}, drawSlot);  // an empty slot draws nothing
    EXPECT_EQ(target.at(32, 32).g, 255);

    std::vector<std::string> order;
    // Each callback records its name, so the vector shows both which ones ran and in what order.
    // The input callback also sets the display size, which the frame needs before the menu draws.
    const InspectorSlot::FrameCallbacks callbacks{
        [&] {
            order.push_back("input");
            sizeDisplay();
        },
        [&] {
            order.push_back("menu");
            drawFilledWindow();
        },
        [&] { order.push_back("developer"); }};
    slot.drawFrame(callbacks);
    EXPECT_TRUE(order.empty()) << "no callback runs without a host";

    slot.inspector = makeInspector();
    ASSERT_TRUE(slot.inspector->hasRenderer());
    target.render({0.0f, 1.0f, 0.0f, 1.0f}, drawSlot);
    EXPECT_EQ(target.at(32, 32).g, 255) << "no frame has ended yet";

    slot.drawFrame(callbacks);
    // The developer callback is left out because inspectorShown is still false.
    EXPECT_EQ(order, (std::vector<std::string>{"input", "menu"}));
    target.render({0.0f, 1.0f, 0.0f, 1.0f}, drawSlot);
    EXPECT_EQ(target.at(32, 32).r, 255);
    EXPECT_EQ(target.at(32, 32).g, 0);
    // The clear colour changes to blue, so red at the centre can only come from drawing the
    // finished frame a second time.
    target.render({0.0f, 0.0f, 1.0f, 1.0f}, drawSlot);  // the same frame again, with no new one
    EXPECT_EQ(target.at(32, 32).r, 255);

    slot.inspectorShown = true;
    order.clear();
    slot.drawFrame(callbacks);
    EXPECT_EQ(order, (std::vector<std::string>{"input", "menu", "developer"}));
    // Ends the host before the target; left to scope exit, the target, declared later, would go
    // first.
    slot.inspector.reset();
}

TEST_F(InspectorTest, WindowPlacesPersistInTheSettingsFile) {
    test::TempFolder folder;
    const auto ini = folder / "opal-imgui.ini";
    auto inspector = makeInspector();
    // Comes after makeInspector, whose last step sets the context's IniFilename to null.
    Inspector::setIniPath(ini);
    for (int i = 0; i < 2; ++i) {
        inspector->newFrame(sizeDisplay);
        ImGui::SetNextWindowPos(ImVec2(7, 9));
        ImGui::Begin("Placed");
        ImGui::End();
        inspector->endFrame();
    }
    inspector.reset();  // ImGui writes its settings when its context ends
    std::ifstream in(ini);
    std::stringstream text;
    text << in.rdbuf();
    // Only the start of the window's entry is compared, since ImGui writes further lines such as
    // its size after the position.
    EXPECT_NE(text.str().find("[Window][Placed]\nPos=7,9"), std::string::npos) << text.str();
}

// Adds a hidden SDL window to the fixture, so that a host can be built on it and handed SDL events
// without a real display. A derived fixture chooses the window's size through the constructor.
class InspectorEvents : public InspectorTest {
protected:
    explicit InspectorEvents(int width = kSize, int height = kSize) : width(width), height(height) {}
    const int width, height;
    SDL_Window* window = nullptr;
    void SetUp() override {
        InspectorTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);  // the dummy driver offers itself only when named
        const int status = SDL_VideoInit("dummy");
        // The variable is removed before the status is checked, so it does not stay set for later
        // tests when the initialisation fails.
        unsetenv("SDL_VIDEODRIVER");
        ASSERT_EQ(status, 0) << SDL_GetError();
        window = SDL_CreateWindow("inspector", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        // The window is null when SetUp stopped before creating it. It has to go before
        // SDL_VideoQuit closes the video system it belongs to.
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_VideoQuit();
        InspectorTest::TearDown();
    }
};

TEST_F(InspectorEvents, KeysGoToImGuiOnlyWhileATextFieldIsActiveAndOtherEventsPassOn) {
    InspectorSlot slot;
    slot.inspector = makeInspector(window);
    bool typing = true;
    char text[16] = "";
    const InspectorSlot::FrameCallbacks callbacks{nullptr, [&] {
                                                      ImGui::Begin("Field");
                                                      // The request applies to the next widget, so it must
                                                      // stand directly before InputText.
                                                      if (typing) ImGui::SetKeyboardFocusHere();
                                                      ImGui::InputText("name", text, sizeof text);
                                                      ImGui::End();
                                                  },
                                                  nullptr};
    // ImGui reports that it wants text input only from a frame after the field has become active,
    // so several frames run before the first event.
    for (int i = 0; i < 3; ++i) slot.drawFrame(callbacks);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F1;
    key.key.keysym.scancode = SDL_SCANCODE_F1;
    // A copy of the press with only the type changed, so both events name the same key.
    SDL_Event up = key;
    up.type = SDL_KEYUP;
    SDL_Event input{};
    input.type = SDL_TEXTINPUT;
    SDL_Event windowEvent{};
    windowEvent.type = SDL_WINDOWEVENT;
    windowEvent.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    EXPECT_TRUE(slot.handleSdlEvent(key));
    EXPECT_TRUE(slot.handleSdlEvent(up));
    EXPECT_FALSE(slot.handleSdlEvent(input)) << "text input always passes on";
    EXPECT_FALSE(slot.handleSdlEvent(windowEvent)) << "window events always pass on";

    // Focus elsewhere: keys pass on again.
    typing = false;
    for (int i = 0; i < 2; ++i) {
        // A null name takes the focus from every window. The second frame lets ImGui's wish for
        // the keyboard, which follows a frame later, drop as well.
        slot.drawFrame({nullptr, [] { ImGui::SetWindowFocus(nullptr); }, nullptr});
    }
    EXPECT_FALSE(slot.handleSdlEvent(key));
    slot.inspector.reset();
    EXPECT_FALSE(slot.handleSdlEvent(key)) << "an empty slot takes nothing";
}

}  // namespace

namespace {

TEST_F(InspectorTest, TheDeveloperKeyKeepsTheHostOnlyWhileTheApplicationDrawsItsOwnFrame) {
    struct Case {
        bool frameDrawCallback;
        bool hostAfterTwoPresses;
    };
    // With the callback, the host made before the first press survives all three, so created stays
    // 1. Without it, press one creates a host, press two destroys it and press three creates
    // another, so created ends at 2.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        InspectorSlot slot;
        int created = 0;
        auto create = [&] {
            ++created;
            return makeInspector();
        };
        if (c.frameDrawCallback) slot.inspector = create();  // set-up made it for the callback
        // Null in the case without a callback, so it is compared only in the other one.
        Inspector* first = slot.inspector.get();
        slot.toggleInspector(true, c.frameDrawCallback, create);
        EXPECT_TRUE(slot.inspectorShown);
        EXPECT_TRUE(slot.inspectorJustOpened);
        ASSERT_NE(slot.inspector, nullptr);
        if (c.frameDrawCallback) {
            EXPECT_EQ(slot.inspector.get(), first);
        }
        slot.toggleInspector(true, c.frameDrawCallback, create);
        EXPECT_FALSE(slot.inspectorShown);
        EXPECT_EQ(slot.inspector != nullptr, c.hostAfterTwoPresses);
        slot.toggleInspector(true, c.frameDrawCallback, create);
        EXPECT_NE(slot.inspector, nullptr);
        EXPECT_EQ(created, c.frameDrawCallback ? 1 : 2) << "a fresh host after the one destroyed";
        slot.inspector.reset();
    }
}

TEST_F(InspectorTest, TheDeveloperKeyWithoutDeveloperModeOnlySaysWhy) {
    InspectorSlot slot;
    testing::internal::CaptureStdout();
    // The factory would give a working host if it were used, so the null pointer below shows that
    // none was made and kept.
    slot.toggleInspector(false, false, [&] { return makeInspector(); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Inspector is not available: developer mode is not enabled in the configuration.\n");
    EXPECT_FALSE(slot.inspectorShown);
    EXPECT_EQ(slot.inspector, nullptr);
}

// The PC menu in a 1280 x 720 window, its frames drawn by the host as the renderer draws them, fed
// by SDL events. Every press and release, and every pointer move with the click that follows it,
// comes between two interface frames, as from a quick hand (or a script) on a slow frame rate.
class MenuEvents : public InspectorEvents {
protected:
    MenuEvents() : InspectorEvents(1280, 720) {}
    void SetUp() override {
        InspectorEvents::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one has to
        // ask before it uses the window.
        if (HasFatalFailure()) return;
        // Settings and input start from an empty temporary folder, before the first menu frame can
        // read them.
        zentorik::settings::init(folder.path());
        zentorik::input::init(folder.path());
        slot.inspector = makeInspector(window);
        frames(3);
    }
    void TearDown() override {
        // Whether the menu is open is kept outside the fixture and outlasts the test, so an open
        // menu is closed here for the next one.
        if (zentorik::menu::is_open()) zentorik::menu::toggle();
        // The slot is a member and would otherwise outlive the window, which the base TearDown
        // destroys.
        slot.inspector.reset();
        InspectorEvents::TearDown();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            // The developer callback can be null because inspectorShown stays false in this
            // fixture.
            slot.drawFrame({zentorik::menu::feed_gamepad_navigation, zentorik::menu::draw_frame, nullptr});
        }
    }
    // Both events arrive before any frame runs. The input queue spreads them out: the key is down
    // in the first frame and up in the second, and the third shows the menu's answer.
    void tap(SDL_Scancode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = key;
        slot.handleSdlEvent(event);
        event.type = SDL_KEYUP;
        slot.handleSdlEvent(event);
        frames(3);
    }
    // The pointer moved onto the control's centre and clicked, then a few frames.
    void click(const std::string& label) {
        const std::optional<zentorik::menu::Rect> r = zentorik::menu::control_rect(label);
        // ASSERT ends only this helper, so a missing control also shows in the caller's next
        // check.
        ASSERT_TRUE(r.has_value()) << label << " is not drawn";
        // SDL positions are whole numbers, so the centre is cut down: 100 to 205 gives 152.
        const int x = static_cast<int>((r->x0 + r->x1) / 2), y = static_cast<int>((r->y0 + r->y1) / 2);
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        slot.handleSdlEvent(event);
        // SDL_Event is a union, so the motion's data would otherwise remain in the bytes the
        // button event uses.
        event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
        slot.handleSdlEvent(event);
        // Button and position stay from the press; only the type changes.
        event.type = SDL_MOUSEBUTTONUP;
        slot.handleSdlEvent(event);
        // The move, the press and the release take a frame each, and the fourth shows the tab that
        // was chosen.
        frames(4);
    }

    test::TempFolder folder;
    InspectorSlot slot;
};

TEST_F(MenuEvents, EachTabClickedShowsItsOwnControlsAlsoAfterTheMenuOpensAgain) {
    tap(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(zentorik::menu::is_open());
    struct Tab {
        const char* name;
        const char* control;  // one of its own
    };
    const Tab tabs[] = {{"Game", "Modern"},
                        {"Graphics", "Display mode"},
                        {"Audio", "Master volume"},
                        {"Controls", "Background gamepad input"},
                        {"Cheats", "Infinite HP"}};
    // Looks for every tab's control and expects only the chosen tab's to be drawn. Tabs are told
    // apart by address, so the argument must be an element of tabs and not a copy.
    const auto expectShown = [&](const Tab& shown) {
        for (const Tab& tab : tabs) {
            EXPECT_EQ(zentorik::menu::control_rect(tab.control).has_value(), &tab == &shown)
                << "with " << shown.name << " chosen, " << tab.control << " of " << tab.name;
        }
    };
    expectShown(tabs[0]);
    // Visits every tab, returns to the first, and ends on Audio, so that reopening is tested with
    // a tab other than the one shown at the start.
    for (const std::size_t t : {1, 2, 3, 4, 0, 2}) {
        click(tabs[t].name);
        expectShown(tabs[t]);
    }
    tap(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(zentorik::menu::is_open());
    tap(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(zentorik::menu::is_open());
    expectShown(tabs[2]);
    // Keyboard navigation starts on the tab shown: Right, then Space, chooses the next one.
    tap(SDL_SCANCODE_RIGHT);
    tap(SDL_SCANCODE_SPACE);
    expectShown(tabs[3]);
    // Clicks must still work after the keyboard has moved the selection.
    for (const std::size_t t : {4, 1}) {
        click(tabs[t].name);
        expectShown(tabs[t]);
    }
}

// Which window messages the host takes once ImGui has seen them (the Win32 back end's routing).
TEST(InspectorWindowMessages, KeysWhileImGuiWantsTheKeyboardMouseMessagesWhileItWantsTheMouse) {
    struct Case {
        std::uint32_t message;
        bool keyboard, mouse;  // taken while ImGui wants only the keyboard / only the mouse
    };
    // The rows without a comment sit at the edges: 0x01FF is just below the first mouse message
    // and 0x020F just above the last one here. 0x0103 lies between key messages that are taken, so
    // a plain range from 0x0100 to 0x0105 would fail.
    const Case cases[] = {
        {0x0100, true, false},   // WM_KEYDOWN
        {0x0101, true, false},   // WM_KEYUP
        {0x0102, true, false},   // WM_CHAR
        {0x0104, true, false},   // WM_SYSKEYDOWN
        {0x0105, true, false},   // WM_SYSKEYUP
        {0x0103, false, false},  // WM_DEADCHAR: not one of them
        {0x0200, false, true},   // WM_MOUSEMOVE
        {0x020A, false, true},   // WM_MOUSEWHEEL
        {0x020E, false, true},   // WM_MOUSEHWHEEL
        {0x020F, false, false},
        {0x01FF, false, false},
        {0x0010, false, false},  // WM_CLOSE
    };
    for (const Case& c : cases) {
        // Names the message in each failure, in decimal: 0x0100 appears as 256.
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Opal::inspectorTakesWindowMessage(c.message, true, false), c.keyboard);
        EXPECT_EQ(Opal::inspectorTakesWindowMessage(c.message, false, true), c.mouse);
        // When ImGui wants neither device, every message passes on, whatever its kind.
        EXPECT_FALSE(Opal::inspectorTakesWindowMessage(c.message, false, false));
    }
}

}  // namespace
