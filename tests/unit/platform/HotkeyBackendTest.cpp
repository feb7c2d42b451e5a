/*
 * Checks the Carbon-style hot key calls built on an in-memory key grabber. The tests cover
 * registering, which grabs a key combination, and unregistering, which releases it. They also
 * cover refusing combinations already taken, and delivering presses to installed handlers newest
 * first. Further tests check what GetEventParameter accepts, re-grabbing after a keyboard layout
 * change with refusals reported to observers, and the virtual key code to keysym table.
 * memoryGrabber exposes the grabber, which simulates presses, other programs holding keys and
 * mapping changes. Most tests unregister and remove what they install so that counts start from
 * zero in the next one.
 */
#include "platform/hotkeys/CarbonHotkeys.h"
#include "platform/hotkeys/InMemoryKeyGrabber.h"
#include "platform/hotkeys/VirtualKeyCodes.h"

#include <gtest/gtest.h>
#include <vector>

using namespace hotkeys;

namespace {

InMemoryKeyGrabber &memoryGrabber() {
    InMemoryKeyGrabber *grabber = inMemoryGrabber();
    EXPECT_NE(grabber, nullptr) << "the test main installs the in-memory hot keys";
    return *grabber;
}

// Records the identities that a handler saw and answers with a chosen status.
struct Recorder {
    // The status handle returns; eventNotHandledErr lets the event go on to older handlers.
    OSStatus answer = noErr;
    std::vector<UInt32> seen;

    // Matches the C handler signature, so the Recorder travels through userData.
    static OSStatus handle(EventHandlerCallRef, EventRef event, void *userData) {
        auto *self = static_cast<Recorder *>(userData);
        EventHotKeyID id{};
        // The identity is recorded only when the parameter can be read.
        if (GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr, sizeof id, nullptr,
                              &id) == noErr)
            self->seen.push_back(id.id);
        return self->answer;
    }
};

constexpr EventTypeSpec kPressed{kEventClassKeyboard, kEventHotKeyPressed};
// Key code 1 with Command and Shift; the key table maps code 1 to 's'.
constexpr KeyCombo kCmdShiftS{1, cmdKey | shiftKey};

} // namespace

// Each byte shifts in below the earlier ones. "abc" gives 0x61 << 16 | 0x62 << 8 | 0x63 =
// 0x616263, and the empty string gives 0.
TEST(FourCharCode, PacksUpToFourBytesFirstHighest) {
    const struct {
        const char *text;
        UInt32 value;
    } cases[] = {
        {"QRVL", 0x5152564C}, {"abc", 0x616263},     {"", 0},
        {"keyb", 0x6B657962}, {"ABCDE", 0x41424344}, // bytes after the fourth are ignored
        {"----", 0x2D2D2D2D}, {"hkid", 0x686B6964},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fourCharCodeValue(c.text), c.value) << c.text;
}

TEST(CarbonHotkeys, RegisteringGrabsAndUnregisteringReleases) {
    EventHotKeyRef ref = nullptr;
    // The arguments are key code, modifiers, the hot key identity (signature, id), the target,
    // options and the output handle.
    ASSERT_EQ(RegisterEventHotKey(1, cmdKey | shiftKey, {0, 1}, GetApplicationEventTarget(), 0, &ref), noErr);
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(memoryGrabber().isGrabbed(kCmdShiftS));
    EXPECT_EQ(registeredHotKeyCount(), 1u);

    EXPECT_EQ(UnregisterEventHotKey(ref), noErr);
    EXPECT_FALSE(memoryGrabber().isGrabbed(kCmdShiftS));
    EXPECT_EQ(registeredHotKeyCount(), 0u);
    // Once unregistered, the handle is unknown and unregistering again returns paramErr.
    EXPECT_EQ(UnregisterEventHotKey(ref), paramErr) << "a released handle is no longer known";
}

TEST(CarbonHotkeys, TakenCombinationsAreRefusedWithoutAHandle) {
    EventHotKeyRef first = nullptr;
    ASSERT_EQ(RegisterEventHotKey(1, cmdKey | shiftKey, {0, 1}, GetApplicationEventTarget(), 0, &first),
              noErr);
    // Preset to a non-null value to show that a refused call writes nullptr.
    EventHotKeyRef second = reinterpret_cast<EventHotKeyRef>(0x1);
    EXPECT_EQ(RegisterEventHotKey(1, cmdKey | shiftKey, {0, 2}, GetApplicationEventTarget(), 0, &second),
              eventHotKeyExistsErr);
    EXPECT_EQ(second, nullptr);
    UnregisterEventHotKey(first);

    const KeyCombo held{13, cmdKey | shiftKey};
    // A combination held by another program is refused with the same error as one this program
    // already holds.
    memoryGrabber().holdByOtherClient(held);
    EventHotKeyRef refused = nullptr;
    EXPECT_EQ(
        RegisterEventHotKey(held.keyCode, held.modifiers, {0, 3}, GetApplicationEventTarget(), 0, &refused),
        eventHotKeyExistsErr);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(registeredHotKeyCount(), 0u);
    memoryGrabber().releaseFromOtherClient(held);

    // Key code 52 has no keysym in the table, so there is no key to grab.
    EXPECT_EQ(RegisterEventHotKey(52, cmdKey, {0, 4}, GetApplicationEventTarget(), 0, &refused),
              eventHotKeyInvalidErr)
        << "a key code without a key cannot be grabbed";
    // A null target is refused with paramErr.
    EXPECT_EQ(RegisterEventHotKey(1, cmdKey, {0, 5}, nullptr, 0, &refused), paramErr);
}

TEST(CarbonHotkeys, PressesReachHandlersNewestFirstUntilOneHandlesThem) {
    EventHotKeyRef ref = nullptr;
    ASSERT_EQ(RegisterEventHotKey(1, cmdKey | shiftKey, {fourCharCodeValue("TEST"), 42},
                                  GetApplicationEventTarget(), 0, &ref),
              noErr);
    Recorder older, newer, releasesOnly;
    newer.answer = eventNotHandledErr; // passes the event on
    const EventTypeSpec released{kEventClassKeyboard, kEventHotKeyReleased};
    EventHandlerRef olderRef = nullptr, newerRef = nullptr, releasesRef = nullptr;
    ASSERT_EQ(
        InstallEventHandler(GetApplicationEventTarget(), Recorder::handle, 1, &kPressed, &older, &olderRef),
        noErr);
    ASSERT_EQ(
        InstallEventHandler(GetApplicationEventTarget(), Recorder::handle, 1, &kPressed, &newer, &newerRef),
        noErr);
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), Recorder::handle, 1, &released, &releasesOnly,
                                  &releasesRef),
              noErr);

    // The newest handler returns eventNotHandledErr, so the press goes on to the older one. Its
    // noErr becomes the result of press, and both record identity 42.
    EXPECT_EQ(memoryGrabber().press(kCmdShiftS), noErr);
    EXPECT_EQ(newer.seen, std::vector<UInt32>{42});
    EXPECT_EQ(older.seen, std::vector<UInt32>{42});
    EXPECT_TRUE(releasesOnly.seen.empty()) << "a handler hears only the event kinds it asked for";

    newer.answer = noErr; // now the newest handles it and the older one hears nothing
    memoryGrabber().press(kCmdShiftS);
    EXPECT_EQ(newer.seen.size(), 2u);
    EXPECT_EQ(older.seen.size(), 1u);

    // A combination nobody registered is not grabbed, so the press reaches no handler.
    EXPECT_EQ(memoryGrabber().press({2, cmdKey | shiftKey}), eventNotHandledErr) << "not grabbed";

    EXPECT_EQ(RemoveEventHandler(newerRef), noErr);
    // A removed handler reference is unknown, so a second removal returns paramErr.
    EXPECT_EQ(RemoveEventHandler(newerRef), paramErr);
    RemoveEventHandler(olderRef);
    RemoveEventHandler(releasesRef);
    EXPECT_EQ(memoryGrabber().press(kCmdShiftS), eventNotHandledErr) << "no handler left";
    UnregisterEventHotKey(ref);
}

TEST(CarbonHotkeys, EventParameterReadsOnlyTheHotKeyIdentity) {
    EventHotKeyRef ref = nullptr;
    ASSERT_EQ(RegisterEventHotKey(1, cmdKey | shiftKey, {7, 9}, GetApplicationEventTarget(), 0, &ref), noErr);
    struct Probe {
        OSStatus wrongName, wrongType, shortBuffer, ok;
        EventHotKeyID id;
        EventParamType actualType;
        std::size_t actualSize;
    } probe{};
    // The first probe uses a different parameter name and the second a different type; both are
    // reported as not found. The third offers a buffer smaller than EventHotKeyID and gets
    // paramErr. Only the correct call fills the identity, actual type and size.
    const auto handler = [](EventHandlerCallRef, EventRef event, void *userData) -> OSStatus {
        auto *p = static_cast<Probe *>(userData);
        EventHotKeyID id{};
        char small[4];
        p->wrongName = GetEventParameter(event, fourCharCodeValue("kcod"), typeEventHotKeyID, nullptr,
                                         sizeof id, nullptr, &id);
        p->wrongType = GetEventParameter(event, kEventParamDirectObject, fourCharCodeValue("magn"), nullptr,
                                         sizeof id, nullptr, &id);
        p->shortBuffer = GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr,
                                           sizeof small, nullptr, small);
        p->ok = GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, &p->actualType,
                                  sizeof p->id, &p->actualSize, &p->id);
        return noErr;
    };
    EventHandlerRef handlerRef = nullptr;
    InstallEventHandler(GetApplicationEventTarget(), handler, 1, &kPressed, &probe, &handlerRef);
    memoryGrabber().press(kCmdShiftS);
    EXPECT_EQ(probe.wrongName, eventParameterNotFoundErr);
    EXPECT_EQ(probe.wrongType, eventParameterNotFoundErr);
    EXPECT_EQ(probe.shortBuffer, paramErr);
    EXPECT_EQ(probe.ok, noErr);
    EXPECT_EQ(probe.id.signature, 7u);
    EXPECT_EQ(probe.id.id, 9u);
    EXPECT_EQ(probe.actualType, typeEventHotKeyID);
    EXPECT_EQ(probe.actualSize, sizeof(EventHotKeyID));
    // A null event is rejected with paramErr before any parameter is looked up.
    EXPECT_EQ(GetEventParameter(nullptr, kEventParamDirectObject, typeEventHotKeyID, nullptr, 8, nullptr,
                                &probe.id),
              paramErr);
    RemoveEventHandler(handlerRef);
    UnregisterEventHotKey(ref);
}

TEST(CarbonHotkeys, LayoutChangeMovesHotKeysUnderTheirIdentities) {
    // W and Z trade keys between us and fr; S stays where it is.
    const KeyCombo w{13, cmdKey | shiftKey}, z{6, cmdKey | shiftKey};
    EventHotKeyRef wRef = nullptr, zRef = nullptr, sRef = nullptr;
    ASSERT_EQ(RegisterEventHotKey(w.keyCode, w.modifiers, {0, 1}, GetApplicationEventTarget(), 0, &wRef),
              noErr);
    ASSERT_EQ(RegisterEventHotKey(z.keyCode, z.modifiers, {0, 2}, GetApplicationEventTarget(), 0, &zRef),
              noErr);
    ASSERT_EQ(RegisterEventHotKey(1, cmdKey | shiftKey, {0, 3}, GetApplicationEventTarget(), 0, &sRef),
              noErr);
    Recorder recorder;
    EventHandlerRef handlerRef = nullptr;
    InstallEventHandler(GetApplicationEventTarget(), Recorder::handle, 1, &kPressed, &recorder, &handlerRef);
    // Counts hot keys that a mapping change fails to grab again; none are expected here.
    int refusals = 0;
    const Cancellable observation =
        observeHotKeyRefusals([&](EventHotKeyRef, EventHotKeyID, OSStatus) { ++refusals; });

    // Switches to a mapping in which the keys at codes 13 and 6 change. The registered hot keys
    // are grabbed again, and each press still reaches the handler with the identity it was
    // registered with.
    memoryGrabber().changeKeyboardMapping({w.keyCode, z.keyCode});
    EXPECT_EQ(memoryGrabber().press(w), noErr);
    EXPECT_EQ(memoryGrabber().press(z), noErr);
    EXPECT_EQ(memoryGrabber().press(kCmdShiftS), noErr);
    EXPECT_EQ(recorder.seen, (std::vector<UInt32>{1, 2, 3})) << "each hot key keeps its identity";
    EXPECT_EQ(refusals, 0);
    EXPECT_EQ(registeredHotKeyCount(), 3u);

    RemoveEventHandler(handlerRef);
    for (EventHotKeyRef ref : {wRef, zRef, sRef})
        EXPECT_EQ(UnregisterEventHotKey(ref), noErr) << "the references stay valid";
    EXPECT_TRUE(memoryGrabber().grabs().empty());
}

TEST(CarbonHotkeys, HotKeyTakenUnderANewLayoutIsReportedOnceAndKeptForALaterOne) {
    const KeyCombo w{13, cmdKey | shiftKey};
    EventHotKeyRef ref = nullptr;
    ASSERT_EQ(RegisterEventHotKey(w.keyCode, w.modifiers, {0, 5}, GetApplicationEventTarget(), 0, &ref),
              noErr);
    struct Refusal {
        EventHotKeyRef ref;
        UInt32 id;
        OSStatus status;
    };
    std::vector<Refusal> refusals;
    Cancellable observation =
        observeHotKeyRefusals([&](EventHotKeyRef hotKey, EventHotKeyID id, OSStatus status) {
            refusals.push_back({hotKey, id.id, status});
        });

    // Under the new layout another program holds the key W moved to.
    memoryGrabber().holdByOtherClient(w);
    // The refusal is reported during the mapping change with the original handle, its identity 5
    // and eventHotKeyExistsErr. The registration stays, but presses reach no handler.
    memoryGrabber().changeKeyboardMapping({w.keyCode});
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].ref, ref);
    EXPECT_EQ(refusals[0].id, 5u);
    EXPECT_EQ(refusals[0].status, eventHotKeyExistsErr);
    EXPECT_EQ(memoryGrabber().press(w), eventNotHandledErr);
    EXPECT_EQ(registeredHotKeyCount(), 1u) << "the registration stays";

    // Further changes while the key is still refused, including one with no listed codes, report
    // nothing new.
    memoryGrabber().changeKeyboardMapping({w.keyCode});
    memoryGrabber().changeKeyboardMapping({});
    EXPECT_EQ(refusals.size(), 1u) << "still refused: told once, when it stopped working";

    // The next layout frees it.
    memoryGrabber().releaseFromOtherClient(w);
    // Once the other program lets go, the next change grabs the key again without a report.
    memoryGrabber().changeKeyboardMapping({w.keyCode});
    EXPECT_TRUE(memoryGrabber().isGrabbed(w));
    EXPECT_EQ(refusals.size(), 1u);

    // Refused again after working: told again, unless no longer observed.
    memoryGrabber().holdByOtherClient(w);
    // Going from working to refused is reported again, so the count becomes 2.
    memoryGrabber().changeKeyboardMapping({w.keyCode});
    EXPECT_EQ(refusals.size(), 2u);
    memoryGrabber().releaseFromOtherClient(w);
    memoryGrabber().changeKeyboardMapping({w.keyCode});
    // After cancelling the observation, a new refusal is not reported.
    observation.cancel();
    memoryGrabber().holdByOtherClient(w);
    memoryGrabber().changeKeyboardMapping({w.keyCode});
    EXPECT_EQ(refusals.size(), 2u);
    memoryGrabber().releaseFromOtherClient(w);
    UnregisterEventHotKey(ref);
}

// Each pair must map both ways: code to keysym and keysym back to the same code.
TEST(VirtualKeyCodes, MapsStoredKeyCodesToKeysymsAndBack) {
    const struct {
        std::uint32_t keyCode;
        std::uint32_t keysym;
    } cases[] = {
        {0, 'a'},      {1, 's'},      {13, 'w'},     {4, 'h'},      {37, 'l'},     {7, 'x'},
        {8, 'c'},      {46, 'm'},     {18, '1'},     {22, '6'},     {23, '5'},     {29, '0'},
        {24, '='},     {27, '-'},     {39, '\''},    {42, '\\'},    {50, '`'},     {10, 0xa7},
        {36, 0xff0d},  {48, 0xff09},  {49, ' '},     {51, 0xff08},  {53, 0xff1b},  {117, 0xffff},
        {122, 0xffbe}, {120, 0xffbf}, {111, 0xffc9}, {90, 0xffd1},  {115, 0xff50}, {119, 0xff57},
        {116, 0xff55}, {121, 0xff56}, {123, 0xff51}, {124, 0xff53}, {125, 0xff54}, {126, 0xff52},
        {82, 0xffb0},  {92, 0xffb9},  {76, 0xff8d},  {81, 0xffbd},  {71, 0xff0b},  {114, 0xff63},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VirtualKeyCodes::keysym(c.keyCode), c.keysym) << "key code " << c.keyCode;
        EXPECT_EQ(VirtualKeyCodes::virtualKeyCode(c.keysym), c.keyCode) << "keysym " << std::hex << c.keysym;
    }
    // Upper and lower case letters give the same key code.
    EXPECT_EQ(VirtualKeyCodes::virtualKeyCode('S'), 1u) << "shifted letters name the same key";
    // Codes 52 and 127 have no keysym.
    EXPECT_EQ(VirtualKeyCodes::keysym(52), std::nullopt);
    EXPECT_EQ(VirtualKeyCodes::keysym(127), std::nullopt);
    EXPECT_EQ(VirtualKeyCodes::virtualKeyCode(0x1008ff11), std::nullopt);
    EXPECT_EQ(VirtualKeyCodes::virtualKeyCode(0xff6a), std::nullopt) << "Help has no code of its own";
    EXPECT_EQ(VirtualKeyCodes::virtualKeyCode(0xff61), std::nullopt) << "nor has Print";
}

TEST(VirtualKeyCodes, EveryKeyCodeHasOneKeysymAndTheReverseAgrees) {
    int mapped = 0;
    // Codes without a keysym are skipped. Each other code must come back from its keysym, so no
    // two codes share one.
    for (std::uint32_t code = 0; code < 128; ++code) {
        const auto keysym = VirtualKeyCodes::keysym(code);
        if (!keysym)
            continue;
        ++mapped;
        EXPECT_EQ(VirtualKeyCodes::virtualKeyCode(*keysym), code) << "key code " << code;
    }
    // 26 letters, 10 digits, 12 punctuation keys, 15 named keys, 20 function keys, 18 keypad keys
    EXPECT_EQ(mapped, 101);
}
