/*
 * Writes small templates and scenes as JSON into a temporary asset folder, loads them through a
 * test runtime, and checks the objects that come out or the errors that are reported. A few
 * components declared here give the reader something to fill: their Describe names the fields, and
 * their OnCreate records when creation ran. The tests follow a template from reading, through
 * resolving references, to instantiating it or preparing it for a later activation. The error
 * cases form a table in which a row holds a broken text, the path of the field to blame and part
 * of the message. Component types have to be registered before a template names them, which the
 * fixture does once for a suite.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ContentError.h"
#include "platform/core/Fields.h"
#include "platform/physics/Physics.h"
#include "support/TestRuntime.h"

using miro::ContentError;
using miro::Handle;
using miro::Object;
using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

// Stands for an enum field; the names a template may use for it come from the table below.
enum class Mood { Calm, Angry };

}  // namespace

// A specialization has to stand in a namespace that encloses the primary template, so the
// anonymous namespace is closed around it. It also has to come before Sample, whose Describe uses
// it.
template <>
struct miro::EnumNames<Mood> {
  // The tests expect the names in this order, in the error text "one of: Calm, Angry" and in the
  // kind given by the listing.
  static constexpr std::pair<std::string_view, Mood> values[] = {{"Calm", Mood::Calm},
                                                                 {"Angry", Mood::Angry}};
};

namespace {

// What the references in these tests point to. Its one number also serves the cases of a wrong
// type, a fraction and a number too large.
struct Target final : miro::Component {
  int value = 0;
  void Describe(miro::FieldReader& f) override { f.Field("value", value, -1000, 1000); }
};

// Unrelated to Target, so a Handle<Target> that names it must be refused, and a lookup by type has
// something to pass over.
struct Other final : miro::Component {};

/// Notes its label in `made` when it is created.
std::vector<std::string> made;
// The list it writes to is shared by the tests of this process and nothing empties it by itself,
// so a test clears it right before the step it wants to observe.
struct Noted final : miro::Component {
  std::string label;
  void Describe(miro::FieldReader& f) override { f.Field("label", label); }
  void OnCreate() override { made.push_back(label); }
};

/// A component with one field of every kind a template can give.
struct Sample final : miro::Component {
  // These initial values are what a template leaves in place when it omits a field, and what the
  // listing reports as defaults.
  float speed = 1;
  int count = 0;
  bool flag = false;
  std::string text;
  miro::Vec2 offset;
  miro::Vec3 place;
  miro::Color tint;
  Mood mood = Mood::Calm;
  std::vector<int> list;
  // Written as "path#Type" in a template; the path starts at the object that is the template's
  // root.
  Handle<Target> target;
  // A handle to an object takes a path alone, without "#Type".
  Handle<Object> anchor;
  miro::TemplateRef prefab;
  // Not named in Describe, so a template cannot set it: it tells what OnCreate found.
  bool createdWithTarget = false;

  void Describe(miro::FieldReader& f) override {
    f.Field("speed", speed, -100, 100);
    // Belongs to the field named just before it, so it has to stay directly under speed.
    f.Means("cells a second");
    f.Field("count", count, 0, 10);
    f.Field("flag", flag);
    f.Field("text", text);
    f.Field("offset", offset, -1000, 1000);
    f.Field("place", place, -1000, 1000);
    f.Field("tint", tint);
    f.Field("mood", mood);
    // For a list the range holds for each item and not for the length: [1,2,10] fails at list[2].
    f.Field("list", list, 0, 9);
    f.Field("target", target);
    f.Field("anchor", anchor);
    f.Field("prefab", prefab);
  }
  // References are in place before creation runs.
  void OnCreate() override { createdWithTarget = static_cast<bool>(target); }
};

// Gives each test an empty asset folder and a runtime on it; templates are written by the tests
// themselves.
class TemplateTest : public ::testing::Test {
 protected:
  // Runs once for a suite, before its first test. BadTemplateTest inherits it and is a suite of
  // its own, so in a full run the same four names are added a second time.
  static void SetUpTestSuite() {
    auto& r = testing_support::Registry();
    r.Add<Target>("Target");
    r.Add<Other>("Other");
    r.Add<Sample>("Sample");
    r.Add<Noted>("Noted");
  }

  // Has to stay above the runtime, which is built from its root and must be gone before the folder
  // is.
  TempAssets assets;
  TestRuntime rt{assets.Root()};
};

TEST_F(TemplateTest, ReadsEveryKindOfFieldAndResolvesReferences) {
  // Written first because Big names it as its prefab, and a template that does not exist is an
  // error when the reference is read.
  assets.Write("templates/Thing/Small.json", R"({"name":"Small"})");
  assets.Write("templates/Thing/Big.json", R"({
    "name": "Big", "layer": "Player", "tag": "Floor", "position": [1, 2],
    "components": [{
      "type": "Sample", "speed": 2.5, "count": 3, "flag": true, "text": "hi",
      "offset": [1, -1], "place": [1, 2, 3], "tint": "#ff000080", "mood": "Angry",
      "list": [1, 2, 3], "target": "Body/Core#Target", "anchor": "Body", "prefab": "Thing/Small"
    }],
    "children": [{ "name": "Body", "children": [
      { "name": "Core", "components": [{ "type": "Other" }, { "type": "Target", "value": 7 }] }
    ]}]
  })");
  Object* big = rt.Spawn("Thing/Big");
  ASSERT_TRUE(big);
  // A copy is not wanted here: the handles and flags are checked on the component that was
  // created.
  const Sample& s = *big->GetComponent<Sample>();
  EXPECT_FLOAT_EQ(s.speed, 2.5f);
  EXPECT_EQ(s.count, 3);
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.text, "hi");
  EXPECT_EQ(s.offset, (miro::Vec2{1, -1}));
  EXPECT_EQ(s.place, (miro::Vec3{1, 2, 3}));
  EXPECT_FLOAT_EQ(s.tint.r, 1);
  // The last two digits of "#ff000080" are the alpha: hex 80 is 128, and 128/255 is about 0.502.
  EXPECT_NEAR(s.tint.a, 128 / 255.0, 1e-6);
  EXPECT_EQ(s.mood, Mood::Angry);
  EXPECT_EQ(s.list, (std::vector<int>{1, 2, 3}));
  ASSERT_TRUE(s.target);
  // Core holds an Other before its Target, so reaching 7 shows that the type after "#" picks the
  // component, not its place in the list.
  EXPECT_EQ(s.target->value, 7);
  EXPECT_EQ(s.target->GetObject().Name(), "Core");
  EXPECT_EQ(s.anchor.Get(), big->Find("Body"));
  // The name comes without its folder: the template gave "Thing/Small".
  EXPECT_EQ(s.prefab.Name(), "Small");
  EXPECT_TRUE(s.prefab.Get());
  EXPECT_TRUE(s.createdWithTarget);
  EXPECT_EQ(rt->Settings().LayerName(big->Layer()), "Player");
  EXPECT_TRUE(big->CompareTag("Floor"));
}

TEST_F(TemplateTest, EachInstanceGetsItsOwnReferences) {
  // With nothing before "#", the reference means a component of the root object itself.
  assets.Write("templates/Pair.json", R"({"components":[{"type":"Sample","target":"#Target"},
                                                         {"type":"Target"}]})");
  Object* a = rt.Spawn("Pair");
  Object* b = rt.Spawn("Pair");
  ASSERT_TRUE(a && b);
  // Both instances come from one template. Were the reference resolved once and kept there, both
  // handles would lead to the same object.
  EXPECT_EQ(&a->GetComponent<Sample>()->target->GetObject(), a);
  EXPECT_EQ(&b->GetComponent<Sample>()->target->GetObject(), b);
}

TEST_F(TemplateTest, NestedTemplatesTakeOverrides) {
  assets.Write("templates/Inner.json", R"({"name":"Inner","position":[5,5],
      "components":[{"type":"Target","value":1}],"children":[{"name":"Leaf"}]})");
  // The outer entry treats its parts differently: name and position replace those of Inner,
  // components are added to Inner's own, and children it does not mention stay.
  assets.Write("templates/Outer.json", R"({"name":"Outer","children":[
      {"template":"Inner","name":"Renamed","position":[1,0],"components":[{"type":"Other"}]}]})");
  Object* outer = rt.Spawn("Outer");
  ASSERT_TRUE(outer);
  Object* inner = outer->Find("Renamed");
  ASSERT_TRUE(inner);
  // [1,0] stands in place of Inner's [5,5]; added together they would give (6,5).
  EXPECT_EQ(inner->LocalPosition(), (miro::Vec3{1, 0, 0}));
  EXPECT_TRUE(inner->GetComponent<Target>());
  EXPECT_TRUE(inner->GetComponent<Other>());
  EXPECT_TRUE(inner->Find("Leaf"));
}

TEST_F(TemplateTest, InstantiatesAtAPositionOrUnderAParent) {
  assets.Write("templates/Dot.json", R"({"name":"Dot","position":[9,9]})");
  auto dot = rt->Templates().Load("Dot");
  // A position in the call replaces the template's own [9,9].
  Object* placed = rt->Instantiate(*dot, miro::Vec3{3, 4, 0});
  EXPECT_EQ(placed->Position(), (miro::Vec3{3, 4, 0}));
  Object& parent = rt->CreateObject("parent");
  parent.SetLocalPosition({10, 0, 0});
  Object* child = rt->Instantiate(*dot, &parent);
  EXPECT_EQ(child->Parent(), &parent);
  // Under a parent the template's position counts as local: 10 + 9 is 19 and 0 + 9 is 9.
  EXPECT_EQ(child->Position(), (miro::Vec3{19, 9, 0}));
}

TEST_F(TemplateTest, APreparedInstanceDoesNothingUntilActivatedAndThenAsInstantiated) {
  // Labels on two branches and two depths, so that the order of creation can be compared as a
  // whole.
  assets.Write("templates/Block.json", R"({"name":"Block","position":[9,9],"components":[
    {"type":"Noted","label":"top"},{"type":"BoxCollider","size":[2,2]}],
    "children":[{"name":"A","components":[{"type":"Noted","label":"a"}],
                 "children":[{"name":"A1","components":[{"type":"Noted","label":"a1"}]}]},
                {"name":"B","components":[{"type":"Noted","label":"b"}]}]})");
  auto block = rt->Templates().Load("Block");
  ASSERT_TRUE(block);
  made.clear();
  // Placed far to the left, so that its collider is out of the way of the rays cast at x = 20.
  rt->Instantiate(*block, miro::Vec3{-50, 0, 0});
  // A copy, because the list is cleared before the prepared instance is tested; this order is the
  // standard it has to meet.
  const std::vector<std::string> instantiated = made;
  ASSERT_EQ(instantiated.size(), 4u);

  made.clear();
  Object& holder = rt->CreateObject("holder");
  miro::Runtime::Prepared prepared = rt->Prepare(*block, &holder);
  Object* built = prepared.root.Get();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->Parent(), &holder);
  EXPECT_TRUE(built->Find("A/A1")) << "the objects are there";
  EXPECT_TRUE(made.empty()) << "no component is created";
  EXPECT_FALSE(built->ActiveInHierarchy());
  // Both instances carry four Noted, so eight would mean that the prepared one is found as well.
  EXPECT_EQ(rt->FindComponents<Noted>().size(), 4u) << "only the instantiated one's are found";
  // Running frames must not wake a prepared instance; only Activate may do that.
  rt.Frames(2);
  auto& physics = miro::PhysicsWorld::Current();
  EXPECT_FALSE(physics.Raycast({20, 10}, {0, -1}, 20)) << "its collider is not in the world yet";
  EXPECT_TRUE(made.empty());

  Object* placed = rt->Activate(prepared, miro::Vec3{20, 3, 0});
  EXPECT_EQ(placed, built);
  EXPECT_TRUE(placed->ActiveInHierarchy());
  EXPECT_EQ(placed->Position(), (miro::Vec3{20, 3, 0}));
  // No frame runs between Activate and this check: creation is finished when the call returns.
  EXPECT_EQ(made, instantiated) << "created in the order Instantiate creates them";
  EXPECT_FALSE(prepared.root) << "activated once";
  // Activate empties the handle in prepared, so a second call finds nothing and returns null
  // instead of creating the components again.
  EXPECT_EQ(rt->Activate(prepared, {}), nullptr);
  rt.Frames(1);
  // Cast after a frame, straight down from y = 10 at the x where the instance was placed.
  const auto hit = physics.Raycast({20, 10}, {0, -1}, 20);
  ASSERT_TRUE(hit);
  // The box is 2 high and centred on y = 3, so its top is at 4; the tolerance takes in the skin.
  EXPECT_NEAR(hit->point.y, 4, 0.02)
      << "the collider stands where the instance was placed (and its skin)";

  // Prepared and then removed: nothing to activate.
  miro::Runtime::Prepared gone = rt->Prepare(*block);
  // The instance is destroyed before it was activated. After the next frame its handle is empty,
  // and Activate has to treat that like one already used.
  rt->Destroy(*gone.root.Get());
  rt.Frames(1);
  made.clear();
  EXPECT_EQ(rt->Activate(gone, {}), nullptr);
  EXPECT_TRUE(made.empty());
}

TEST_F(TemplateTest, AnInstancePreparedFromASwitchedOffTemplateStaysOff) {
  assets.Write("templates/Off.json",
               R"({"name":"Off","active":false,"components":[{"type":"Noted","label":"off"}]})");
  auto off = rt->Templates().Load("Off");
  ASSERT_TRUE(off);
  made.clear();
  miro::Runtime::Prepared prepared = rt->Prepare(*off);
  // Activation ends the prepared state, but the template's own "active": false still holds, so the
  // component is not created yet.
  Object* o = rt->Activate(prepared, {1, 1, 0});
  ASSERT_NE(o, nullptr);
  EXPECT_FALSE(o->ActiveInHierarchy());
  EXPECT_TRUE(made.empty());
  // Switching it on creates the component within the call, so the label is there without running a
  // frame.
  o->SetActive(true);
  EXPECT_EQ(made, std::vector<std::string>{"off"});
}

TEST_F(TemplateTest, AListingReaderNamesEveryFieldWithWhatItTakesItsRangeAndItsDefault) {
  // What the level guide is written from (miro-run --list-objects).
  Sample sample;
  // Differs from the 1 in the class, so the listing must take its default from the component it is
  // given.
  sample.speed = 2.5f;
  std::vector<miro::FieldInfo> fields;
  // Built on a list, the reader collects a record for each field instead of filling it from JSON;
  // Describe stays the same for both uses.
  miro::FieldReader lister(fields);
  sample.Describe(lister);
  // One record for each Field call in Sample; Means adds to a record and makes none of its own.
  ASSERT_EQ(fields.size(), 12u);
  struct Row {
    const char* name;
    const char* kind;
    // Empty for a kind without a range, such as a flag or a reference.
    std::optional<double> min, max;
    nlohmann::json value;
    const char* means = "";
  };
  // Nine of the twelve fields, with at least one each of numbers, vectors, colours, enums, lists
  // and references; text, place and anchor are left to the count above.
  const Row rows[] = {
      {"speed", "number", -100, 100, 2.5, "cells a second"},
      {"count", "whole number", 0, 10, 0},
      {"flag", "true or false", {}, {}, false},
      {"offset", "[x, y]", -1000, 1000, {0, 0}},
      {"tint", "colour", {}, {}, "#ffffffff"},
      {"mood", "one of: Calm, Angry", {}, {}, "Calm"},
      {"list", "list of whole number", 0, 9, nlohmann::json::array()},
      {"target", "component of the template", {}, {}, nullptr},
      {"prefab", "template", {}, {}, nullptr},
  };
  for (const Row& r : rows) {
    const auto f = std::find_if(fields.begin(), fields.end(),
                                [&](const miro::FieldInfo& i) { return i.name == r.name; });
    // Asserted before the iterator is used, as the end of the list must not be dereferenced.
    ASSERT_NE(f, fields.end()) << r.name;
    EXPECT_EQ(f->kind, r.kind) << r.name;
    EXPECT_EQ(f->min, r.min) << r.name;
    EXPECT_EQ(f->max, r.max) << r.name;
    EXPECT_EQ(f->value, r.value) << r.name;
    EXPECT_EQ(f->means, r.means) << r.name;  // said of the field before it only
  }
  EXPECT_EQ(sample.speed, 2.5f);  // listing reads nothing into the component
}

// A name that leads to no template gives null, while a file that is there but broken throws, as
// the cases below show. A name that climbs out of the templates folder counts as none too.
TEST_F(TemplateTest, AMissingTemplateReadsAsNone) {
  EXPECT_EQ(rt->Templates().Load("No/Such"), nullptr);
  EXPECT_EQ(rt->Templates().Load("../settings/project"), nullptr);
}

struct BadCase {
  const char* name;
  const char* text;
  // Compared in full with ContentError::Field, in the form "components[0](Target).value". It is
  // empty where the fault belongs to the whole text and no field can be named.
  const char* field;   // the field the error must name
  const char* reason;  // and what it must say
  // GoogleTest finds this by argument lookup and prints the case's name in its reports; without
  // it, it would fall back to the bytes of the struct.
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

// Reuses the fixture's folder, runtime and registered types, and adds the parameter.
class BadTemplateTest : public TemplateTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadTemplateTest, IsAnErrorNamingTheFileAndField) {
  const BadCase c = GetParam();
  // Some messages list what is there instead, such as "there: Bad, Helper, Loop, Thing/" and
  // "beside it: things/here.png". Adding or renaming a file here changes those texts and breaks
  // the cases that expect them.
  assets.Write("templates/Helper.json", R"({"name":"Helper"})");
  // Names itself as its child, so reading it has to notice the circle instead of going on without
  // end.
  assets.Write("templates/Loop.json", R"({"children":[{"template":"Loop"}]})");
  assets.Write("templates/Thing/Small.json", R"({"name":"Small"})");
  assets.WritePicture("things/here.png");
  assets.Write("templates/Bad.json", c.text);
  try {
    rt->Templates().Load("Bad");
    FAIL() << "no error for " << c.name;
  } catch (const ContentError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("Bad.json"), std::string::npos) << what;
    // The whole path must match, while the reason below may be a part of a longer message.
    EXPECT_EQ(e.Field(), c.field) << what;
    EXPECT_NE(what.find(c.reason), std::string::npos) << what;
  }
  // Find reports the same error in the log and reads as missing, without a crash.
  miro::LogCapture log;
  // The failed Load before it must not leave a half-read template behind that Find would then
  // return.
  EXPECT_EQ(rt->Templates().Find("Bad"), nullptr);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "Bad.json"), 1);
}

// The large numbers fail at different stages. 1e39 fits a double but not a float, whose limit is
// about 3.4e38, so the field is named. 1e400 is beyond a double too, so the JSON parser rejects
// the text and the field is empty. 18446744073709551615 is the largest unsigned 64-bit number,
// which parses but does not fit an int. 3e38 does fit a float and is stopped by the range of
// positions alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTemplateTest,
    ::testing::Values(
        BadCase{"MalformedJson", R"({"name": )", "", "malformed JSON"},
        BadCase{"NotAnObject", R"([1, 2])", "", "expected an object"},
        BadCase{"UnknownObjectField", R"({"nmae":"x"})", "nmae", "unknown field"},
        BadCase{"UnknownType", R"({"components":[{"type":"Nope"}]})", "components[0].type",
                "unknown component type \"Nope\""},
        BadCase{"NoType", R"({"components":[{"value":1}]})", "components[0]", "needs a \"type\""},
        BadCase{"UnknownComponentField", R"({"components":[{"type":"Target","valu":1}]})",
                "components[0](Target).valu", "unknown field (the fields: value)"},
        BadCase{"OverrideOfNoComponent",
                R"({"template":"Helper","overrides":{"Target":{"value":1}}})", "overrides.Target",
                "the template has no component Target (its components: none)"},
        BadCase{"MissingPicture",
                R"({"components":[{"type":"SpriteRenderer","sprite":"things/gone.png"}]})",
                "components[0](SpriteRenderer).sprite",
                "no picture \"things/gone.png\" in pictures/ (beside it: things/here.png)"},
        BadCase{"MistypedField", R"({"components":[{"type":"Target","value":"seven"}]})",
                "components[0](Target).value", "expected a whole number, got a string"},
        BadCase{"FractionForInt", R"({"components":[{"type":"Target","value":1.5}]})",
                "components[0](Target).value", "expected a whole number"},
        BadCase{"BadListItem", R"({"components":[{"type":"Sample","list":[1,"x"]}]})",
                "components[0](Sample).list[1]", "expected a whole number"},
        BadCase{"BadEnum", R"({"components":[{"type":"Sample","mood":"Sleepy"}]})",
                "components[0](Sample).mood", "unknown value \"Sleepy\" (one of: Calm, Angry)"},
        BadCase{"BadVector", R"({"components":[{"type":"Sample","offset":[1]}]})",
                "components[0](Sample).offset", "expected [x, y]"},
        BadCase{"BadColour", R"({"components":[{"type":"Sample","tint":"red"}]})",
                "components[0](Sample).tint", "expected a colour"},
        BadCase{"ReferenceToNoObject",
                R"({"components":[{"type":"Sample","target":"Gone#Target"}]})",
                "components[0](Sample).target", "no object \"Gone\""},
        BadCase{"ReferenceToNoComponent",
                R"({"components":[{"type":"Sample","target":"#Target"}]})",
                "components[0](Sample).target", "has no component Target"},
        BadCase{"ReferenceOfTheWrongType",
                R"({"components":[{"type":"Sample","target":"#Other"},{"type":"Other"}]})",
                "components[0](Sample).target", "Other does not fit"},
        BadCase{"ReferenceWithoutType", R"({"components":[{"type":"Sample","target":"Body"}]})",
                "components[0](Sample).target", "expected a reference \"path#Type\""},
        BadCase{"MissingTemplateRef", R"({"components":[{"type":"Sample","prefab":"No/Such"}]})",
                "components[0](Sample).prefab",
                "no template \"No/Such\" (a template is named by its folder and name under "
                "templates/, such as Folder/Name; there: Bad, Helper, Loop, Thing/)"},
        BadCase{"MissingTemplateInAFolder",
                R"({"components":[{"type":"Sample","prefab":"Thing/Smal"}]})",
                "components[0](Sample).prefab",
                "no template \"Thing/Smal\" (the templates in Thing/: Thing/Small)"},
        BadCase{"MissingNestedTemplate", R"({"children":[{"template":"Nope"}]})",
                "children[0].template", "no template \"Nope\""},
        BadCase{"TemplateContainingItself", R"({"children":[{"template":"Loop"}]})",
                "children[0].template", "contains itself"},
        BadCase{"UnknownLayer", R"({"layer":"Clouds"})", "layer", "unknown layer \"Clouds\""},
        BadCase{"UnknownTag", R"({"tag":"Lava"})", "tag", "unknown tag \"Lava\""},
        BadCase{"ChildNotAnObject", R"({"children":[3]})", "children[0]", "expected an object"},
        BadCase{"FloatTooLargeForAFloat", R"({"components":[{"type":"Sample","speed":1e39}]})",
                "components[0](Sample).speed", "the number 1e+39 does not fit a number field"},
        BadCase{"FloatTooLargeInAVector",
                R"({"components":[{"type":"Sample","offset":[0,-1e39]}]})",
                "components[0](Sample).offset[1]", "does not fit a number field"},
        BadCase{"NumberBeyondAnyType", R"({"components":[{"type":"Sample","speed":1e400}]})", "",
                "bad JSON value"},
        BadCase{"WholeNumberPastSixtyFourBits",
                R"({"components":[{"type":"Target","value":18446744073709551615}]})",
                "components[0](Target).value", "does not fit a whole-number field"},
        BadCase{"PositionOutOfTheWorld", R"({"position":[0,3e38,0]})", "position[1]",
                "out of range"},
        BadCase{"ScaleOutOfTheWorld", R"({"scale":[1e7,1]})", "scale[0]", "out of range"},
        // Every number is read with its range, which the error names.
        BadCase{"NumberBelowItsRange", R"({"components":[{"type":"Sample","count":-1}]})",
                "components[0](Sample).count", "the value -1 is out of range (0 to 10)"},
        BadCase{"NumberAboveItsRange", R"({"components":[{"type":"Sample","speed":100.5}]})",
                "components[0](Sample).speed", "out of range (-100 to 100)"},
        BadCase{"CoordinateOutOfItsRange",
                R"({"components":[{"type":"Sample","place":[0,0,1001]}]})",
                "components[0](Sample).place[2]", "out of range"},
        BadCase{"ListItemOutOfItsRange", R"({"components":[{"type":"Sample","list":[1,2,10]}]})",
                "components[0](Sample).list[2]", "out of range (0 to 9)"},
        BadCase{"ColourChannelPastOne", R"({"components":[{"type":"Sample","tint":[1,2,0]}]})",
                "components[0](Sample).tint[1]", "out of range (0 to 1)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading a scene through the runtime logs a broken object and goes on, where loading a template
// throws.
TEST_F(TemplateTest, ABadSceneObjectIsReportedAndTheRestStillLoads) {
  assets.Write("scenes/Broken.json", R"({"objects":[{"components":[{"type":"Nope"}]}]})");
  miro::LogCapture log;
  rt->LoadScene("Broken");
  // The path starts at objects[0], the object's place in the scene file, and goes on as it does in
  // a template.
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "Broken.json: objects[0].components[0].type"), 1);
  rt.Frames(1);
}

TEST_F(TemplateTest, SceneReferencesStartAtTheRootObjects) {
  // User comes before Holder, so its reference points forward to an object that is read later.
  assets.Write("scenes/Refs.json", R"({"objects":[
      {"name":"User","components":[{"type":"Sample","target":"Holder/Inner#Target"}]},
      {"name":"Holder","children":[{"name":"Inner","components":[{"type":"Target","value":4}]}]}]})");
  rt->LoadScene("Refs");
  // at(0) throws if no Sample was created, which fails the test instead of reading past an empty
  // list.
  Sample* user = rt->FindComponents<Sample>().at(0);
  ASSERT_TRUE(user->target);
  EXPECT_EQ(user->target->value, 4);
  EXPECT_TRUE(user->createdWithTarget);  // every scene object exists before any is created
}

// Makes depth objects, one inside the other, around an innermost {}, so NestedChildren(2) is three
// objects deep. In the JSON a level costs two nestings, the object and its children array.
std::string NestedChildren(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"name":"Level","children":[)";
  text += "{}";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text;
}

TEST_F(TemplateTest, DeepNestingIsAnErrorNotAStackOverflow) {
  // Thousands of levels in one file stop at the JSON nesting limit.
  assets.Write("templates/Deep.json", NestedChildren(8000));
  // The inner catch checks the message and throws again, so that EXPECT_THROW still sees the
  // exception and its type.
  EXPECT_THROW(
      {
        try {
          rt->Templates().Load("Deep");
        } catch (const ContentError& e) {
          EXPECT_NE(std::string(e.what()).find("Deep.json: nested deeper than 128"),
                    std::string::npos)
              << e.what();
          throw;
        }
      },
      ContentError);
  // Within that limit, the objects of a chain of templates together stop at 64 levels.
  for (int i = 0; i < 40; ++i) {
    // Each file is shallow, but a link adds two levels: 39 links make 78, past the limit of 64.
    // The last file ends the chain with plain children.
    assets.Write("templates/Chain" + std::to_string(i) + ".json",
                 i == 39 ? NestedChildren(5)
                         : R"({"children":[{"children":[{"template":"Chain)" +
                               std::to_string(i + 1) + R"("}]}]})");
  }
  try {
    rt->Templates().Load("Chain0");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("objects nested deeper than 64 levels"), std::string::npos)
        << e.what();
  }
  // Templates read (and kept) before bring their levels along.
  assets.Write("templates/Tall.json", NestedChildren(50));
  // 50 levels are allowed, and the template is now kept by the store, which the next step depends
  // on.
  ASSERT_NE(rt->Templates().Load("Tall"), nullptr);
  // Puts a reference to Tall in place of the innermost {}, the one spot where "{}" occurs. The two
  // calls build equal strings, so the position found in one holds for the other.
  assets.Write("templates/OnTall.json", NestedChildren(20).replace(NestedChildren(20).rfind("{}"),
                                                                   2, R"({"template":"Tall"})"));
  // 20 levels around Tall's 50 go past 64, though neither file does so alone; the depth of a kept
  // template has to be counted again wherever it is used.
  EXPECT_THROW(rt->Templates().Load("OnTall"), ContentError);
  // A tree as deep as the limit allows still loads.
  assets.Write("templates/DeepButFine.json", NestedChildren(60));
  // 60 levels and the innermost object make 61, under the limit of 64, and their 121 JSON nestings
  // stay under 128.
  EXPECT_NE(rt->Templates().Load("DeepButFine"), nullptr);
}

TEST_F(TemplateTest, AFolderInPlaceOfAFileIsNamedSo) {
  // A folder with exactly the name the file would have: the path exists, so the error must say
  // more than that the template is missing.
  std::filesystem::create_directories(assets.Root() / "templates" / "Folder.json");
  std::filesystem::create_directories(assets.Root() / "scenes" / "folderScene.json");
  try {
    rt->Templates().Load("Folder");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("Folder.json: is a folder, not a file"), std::string::npos)
        << e.what();
  }
  try {
    // Called on the store itself, which throws; the runtime's LoadScene used above reports to the
    // log instead.
    rt->Templates().LoadScene("folderScene");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("is a folder, not a file"), std::string::npos) << e.what();
  }
}

}  // namespace
