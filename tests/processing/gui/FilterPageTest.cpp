// The Calculation page's two-data, reference, new-measurement and user
// function steps, offscreen.
#include "processing/ProcessingTestData.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "processing/NewDataSteps.h"
#include "processing/ProcessingSteps.h"
#include "processing/gui/CCalcView.h"
#include "processing/gui/CDlgCalcUserFunc.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace filterpagetest {

using proctest::MakeData;

namespace {

namespace filterpage {

// Widgets are found by their number, which is their object name. The result is null for an unknown
// number or a wrong widget type, and the helpers below use it unchecked.
template <typename T>
T* Child(QWidget& w, int id)
{
    return w.findChild<T*>(QString::number(id));
}

// Holds two recordings with equal frames, rec1 (current) and rec2, in one document with the page
// on top. The members' order matters: page is declared after doc and so is destroyed before the
// document it refers to.
class FilterPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        processing::RegisterProcessing();
        // Frames differ by 10 per step and pixels by x - y, so expected values can be worked out
        // by hand: frame 7 at (3, 2) holds 71.
        auto value = [](int k, int x, int y) { return k * 10 + x - y; };
        data = Add(MakeData(6, 5, 30, value, "/d/rec1.gsd"), "rec1");
        second = Add(MakeData(6, 5, 30, value, "/d/rec2.gsd"), "rec2");
        doc.SetCurrentData(data);
        page = std::make_unique<CCalcView>(doc, nullptr);
        CCalcView::Links links;
        // Counts the steps that really ran; refused ones must not raise it.
        links.afterStep = [this](CRmData*) { ++refreshes; };
        // A new measurement becomes the current one, which is how the tests get at it. They have
        // to select rec1 again before the next step.
        links.addData = [this](std::unique_ptr<CRmData> d) { doc.SetCurrentData(doc.AppendData(std::move(d))); };
        page->SetLinks(links);
        // Fills the combo boxes; a measurement added or renamed later can be chosen by name only
        // after another call.
        page->RefreshDataLists();
    }
    // The creators are registered outside the page and document and would outlive this test; left
    // in place, they would enable the new-create buttons for a test that expects them disabled.
    void TearDown() override
    {
        for (auto kind : {processing::TwoDataKind::AddSub, processing::TwoDataKind::Division})
            processing::SetTwoDataCreator(kind, {});
    }
    // Gives each of the 6 x 5 = 30 pixels its own background level, 1000 to 1029. The document
    // takes ownership; the returned pointer only refers to the measurement.
    CRmData* Add(std::unique_ptr<CRmData> d, const char* name)
    {
        for (int i = 0; i < 30; ++i) d->m_background[i] = std::int16_t(1000 + i);
        d->m_info.displayName = name;
        d->m_extension = ".gsd";
        return doc.AppendData(std::move(d));
    }
    void Click(int id) { Child<QPushButton>(*page, id)->click(); }
    void SetText(int id, const char* t) { Child<QLineEdit>(*page, id)->setText(t); }
    // An unknown name gives index -1, which clears the selection instead of failing the test here.
    void Choose(int combo, const char* name)
    {
        auto* c = Child<QComboBox>(*page, combo);
        c->setCurrentIndex(c->findText(name));
    }
    // Reads rec1's history whichever measurement is current; an empty text means no step is
    // recorded.
    std::string LastEntry() const { return data->m_history.empty() ? "" : data->m_history.back()->GetText(); }

    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    CTarqoDoc doc;
    CRmData* data = nullptr;
    CRmData* second = nullptr;
    std::unique_ptr<CCalcView> page;
    int refreshes = 0;
};

}  // namespace filterpage

using namespace filterpage;

TEST_F(FilterPage, TwoDataStepsCheckInOrderAndOverwriteInPlace)
{
    Child<QRadioButton>(*page, 1226)->click();  // overwrite
    Click(1158);                                 // Division(%): the list first
    Choose(1087, "rec2");
    SetText(1156, "0");
    Click(1155);
    Click(1158);
    SetText(1156, "1.0");
    // One message for each refused click. Division(%) is turned down for the overwrite mode while
    // its parameter is still 0, so the mode is checked before the parameter.
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"Error[CALC 0418]: Please Select Data2!",
                                        "Error[CALC 0419]:Division Parameter Error!", "Please, select new create"}));
    Click(1153);  // Add Sub, -1, an equal copy
    EXPECT_EQ(LastEntry(), "Add  (prm =-1.00,data2=/d/rec2.gsd)");
    // The entry's factor of -1 makes this rec1 - rec2: at frame 7, 71 - 71 = 0.
    for (int k : {0, 7, 29}) EXPECT_EQ(proctest::At(*data, k, 3, 2), 0) << k;
    // The three refusals caused no refresh; only the Add step did.
    EXPECT_EQ(refreshes, 1);
    // A second measurement of another length is refused with both names.
    capture.Clear();
    Add(MakeData(6, 5, 12, [](int, int, int) { return 1; }, "/d/short.gsd"), "short");
    page->RefreshDataLists();
    Choose(1087, "short");
    Click(1155);
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Error[CALC 0421]: Data Length Error : rec1 : short"});
    // Still only the Add entry: the refused division recorded nothing.
    EXPECT_EQ(data->m_history.size(), 1u);
}

TEST_F(FilterPage, NewCreateWaitsForItsCreatorAndNamesTheResults)
{
    Child<QRadioButton>(*page, 1227)->click();  // new create
    // Without registered creators both two-data buttons are off in this mode.
    EXPECT_FALSE(Child<QPushButton>(*page, 1153)->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(*page, 1158)->isEnabled());
    Child<QRadioButton>(*page, 1226)->click();  // overwrite: in place, and Division(%) explains
    EXPECT_TRUE(Child<QPushButton>(*page, 1153)->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(*page, 1158)->isEnabled());
    Child<QRadioButton>(*page, 1227)->click();
    // Makes the result a plain copy of the first source, as only names are checked here. The
    // result's geometry is already set when the creator is called, but its frames are not
    // allocated; 1 reports success and 0 failure.
    auto copy = [](CRmData& made, float, const CRmData& c, const CRmData&) {
        const RmGeometry& g = made.m_geometry;
        if (made.AllocateFrames(g.width, g.height, g.frameCount) != 1)
            return 0;
        std::copy_n(c.m_frames, c.m_frameBytes / 2, made.m_frames);
        return 1;
    };
    processing::SetTwoDataCreator(processing::TwoDataKind::AddSub, copy);
    processing::SetTwoDataCreator(processing::TwoDataKind::Division, copy);
    // The creators were registered behind the page's back, so it must look again before it enables
    // the buttons.
    page->RefreshForSelection();
    ASSERT_TRUE(Child<QPushButton>(*page, 1153)->isEnabled());
    Choose(1087, "rec2");
    Click(1153);
    // The sign in the name follows the factor: the initial -1 gives "-", and 2.0 below gives "+".
    EXPECT_EQ(doc.GetCurrentData()->GetName(), "rec1-rec2");
    doc.SetCurrentData(data);
    SetText(1154, "2.0");
    Click(1153);
    EXPECT_EQ(doc.GetCurrentData()->GetName(), "rec1+rec2");
    doc.SetCurrentData(data);
    Click(1155);
    doc.SetCurrentData(data);
    Click(1155);
    // The second division is counted in its name, while its path carries no counter.
    EXPECT_EQ(doc.GetCurrentData()->GetName(), "rec1(div)rec2(1)");
    EXPECT_EQ(doc.GetCurrentData()->GetPath(), "rec1(div)rec2.gsd");
    EXPECT_TRUE(data->m_history.empty());
    // 40 + 45 characters are cut to 74.
    data->m_info.displayName = std::string(40, 'a');
    // The 45 characters are "(div)" and these 40, so 74 - 40 - 5 = 29 of them survive the cut.
    second->m_info.displayName = std::string(40, 'b');
    page->RefreshDataLists();
    doc.SetCurrentData(data);
    Choose(1087, std::string(40, 'b').c_str());
    Click(1155);
    EXPECT_EQ(doc.GetCurrentData()->GetName(), (std::string(40, 'a') + "(div)" + std::string(29, 'b')));
}

// The page's new measurements made twice from one source: the second is
// counted in its title, display name and mapping name alike.
TEST_F(FilterPage, SecondNewMeasurementsNameTheirMemoryByTheirWholeName)
{
    // The frames' content does not matter here, so this creator only allocates them and passes on
    // that result.
    processing::SetTwoDataCreator(processing::TwoDataKind::Division,
                                  [](CRmData& made, float, const CRmData&, const CRmData&) {
                                      const RmGeometry& g = made.m_geometry;
                                      return made.AllocateFrames(g.width, g.height, g.frameCount);
                                  });
    Child<QRadioButton>(*page, 1227)->click();  // new create
    page->RefreshForSelection();
    Choose(1087, "rec2");
    const struct {
        int button;
        std::string name;
    } cases[] = {{1186, "rec1_LogScale"}, {1233, "rec1_MBR"},     {1234, "rec1_MoveAve"},
                 {1235, "rec1_Ave"},      {1155, "rec1(div)rec2"}};
    // Each button is pressed twice: the first result has the plain name free, the second finds it
    // taken and gets "(1)".
    for (const auto& c : cases)
        for (const std::string& name : {c.name, c.name + "(1)"}) {
            SCOPED_TRACE(name);
            doc.SetCurrentData(data);
            Click(c.button);
            const CRmData* made = doc.GetCurrentData();
            // Had no measurement been made, rec1 would still be current and the checks below would
            // read the source.
            ASSERT_NE(made, data);
            EXPECT_EQ(made->m_info.title, name);
            EXPECT_EQ(made->GetName(), name);
            EXPECT_EQ(made->m_info.mappingName, name);
        }
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(FilterPage, ReferenceStepsAndTheirRanges)
{
    // A count of 0 is refused; its message is checked further down together with the next one,
    // since the capture collects over the whole test.
    SetText(1124, "0");
    Click(1054);
    SetText(1124, "1");
    Click(1054);
    EXPECT_EQ(LastEntry(), "Ref_Average(N=1)");
    // With N=1 the reference is frame 0 itself, so that frame becomes 0: at (5, 2), 3 - 3.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(proctest::At(*data, 0, x, 2), 0);
    // One past the last start frame offered; 21 is accepted below with the same count.
    SetText(1092, "22");
    SetText(1125, "4");
    Click(1055);
    ASSERT_EQ(capture.Messages().size(), 2u);
    EXPECT_EQ(capture.Messages()[0], "Error[CALC 0408]: Ref Avergae Parameter Error! (num >= 1) ");
    EXPECT_EQ(capture.Messages()[1], "Error[CALC 0415]:frame No Error! \r\nPlease input 0 <= frame No. <= 21");
    SetText(1092, "21");
    Click(1055);
    EXPECT_EQ(LastEntry(), "Ref_Sel_Frm (StartFrm=21 N=4)");
    // The measurement itself chosen as reference: its own frames, text " ".
    Child<QCheckBox>(*page, 1047)->click();
    Choose(1096, "rec1");
    Click(1054);
    EXPECT_EQ(data->m_history.back()->text, " ");
    // Another measurement: its map is added and named in the entry.
    Choose(1096, "rec2");
    Click(1054);
    EXPECT_EQ(LastEntry(), "Ref_Average(N=1,ref=rec2)");
}

TEST_F(FilterPage, FrameEditsReadUnsignedNumbersAsTheDialogDoes)
{
    // The frame and count edits take digits only: a sign makes the text no
    // number, and a number up to 4294967295 keeps its 32 bits, so that it
    // reads as negative. 30 frames: start frames 0 to 21 are offered.
    struct Case {
        const char* name;
        const char* start;
        const char* count;
        std::vector<std::string> messages;
        const char* entry;
    };
    // 4294967295 is 2^32 - 1, whose 32 bits read as -1: a number, but out of range, hence 0415.
    // 4294967296 needs a 33rd bit and fails as text, hence 0412.
    const Case cases[] = {
        {"negative start is no number", "-5", "4", {"Error[CALC 0412]: frame No Error!"}, ""},
        {"start of 32 bits reads negative",
         "4294967295",
         "4",
         {"Error[CALC 0415]:frame No Error! \r\nPlease input 0 <= frame No. <= 21"},
         ""},
        {"start beyond 32 bits is no number", "4294967296", "4", {"Error[CALC 0412]: frame No Error!"}, ""},
        {"negative count ends silently", "2", "-4", {}, ""},
        {"blanks around digits are a number", " 2 ", " 4", {}, "Ref_Sel_Frm (StartFrm=2 N=4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (!data->m_history.empty()) data->RemoveLastHistory();
        capture.Clear();
        SetText(1092, c.start);
        SetText(1125, c.count);
        Click(1055);
        EXPECT_EQ(capture.Messages(), c.messages);
        // An empty entry shows that the refused input ran no step, also where no message was
        // given.
        EXPECT_EQ(LastEntry(), c.entry);
    }
}

TEST_F(FilterPage, NewMeasurementButtonsLeaveTheSourceAlone)
{
    // Frame 29 at (5, 4) holds 290 + 5 - 4 = 291, compared again after all three buttons.
    const std::int16_t before = proctest::At(*data, 29, 5, 4);
    Click(1234);  // MoveAve: 30 frames give 2 sums of 24
    CRmData* made = doc.GetCurrentData();
    ASSERT_NE(made, data);
    EXPECT_EQ(made->GetName(), "rec1_MoveAve");
    EXPECT_EQ(made->GetPath(), "rec1_MoveAve.gsd");
    EXPECT_EQ(made->GetFrameCount(), 2);
    // The shown range is cut to the new length: two frames, so the last index is 1.
    EXPECT_EQ(made->m_info.endFrame, 1);
    EXPECT_EQ(made->m_geometry.averaging, 24.0f);
    EXPECT_TRUE(made->m_history.empty());
    doc.SetCurrentData(data);
    SetText(1091, "abc");  // the constant becomes 1
    Click(1186);
    EXPECT_EQ(doc.GetCurrentData()->GetName(), "rec1_LogScale");
    doc.SetCurrentData(data);
    // The whole recording is averaged into a single frame.
    Click(1235);
    EXPECT_EQ(doc.GetCurrentData()->GetFrameCount(), 1);
    EXPECT_EQ(proctest::At(*data, 29, 5, 4), before);
    EXPECT_TRUE(data->m_history.empty());
}

TEST_F(FilterPage, UserFunctionWindowSetsParametersAndRuns)
{
    CCalcView::Links links;
    int shown = 0;
    // Called where the window would run modally: the callback works its fields and buttons and
    // returns its result. These links replace the fixture's, so refreshes are not counted here.
    links.runUserFuncDialog = [&](CDlgCalcUserFunc& dlg) {
        ++shown;
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.FormulaText().toStdString(),
                  " F(t) =  ( F(t-3) +F(t-2) +F(t-1) +F(t) +F(t+1) +F(t+2) +F(t+3) ) / 7");
        // Field 1407 is the divisor k, 7 in the opening formula.
        dlg.findChild<QLineEdit*>("1407")->setText("0");
        dlg.findChild<QPushButton*>("1")->click();  // k = 0: the window stays
        EXPECT_EQ(dlg.result(), 0);
        // Field 1403 is the factor of F(t); a text that is no number is reported when the
        // parameters are set.
        dlg.findChild<QLineEdit*>("1403")->setText("x");
        dlg.OnParamSet();
        // Seven factors for F(t-3) to F(t+3), then k. Only F(t) has factor 1 and k is 1, so the
        // function returns its input.
        const char* identity[] = {"0", "0", "0", "1", "0", "0", "0", "1"};
        for (int i = 0; i < 8; ++i)
            dlg.findChild<QLineEdit*>(QString::number(1400 + i))->setText(identity[i]);
        dlg.OnPreview();
        EXPECT_TRUE(dlg.PreviewDone());
        dlg.findChild<QPushButton*>("1")->click();
        return dlg.result();
    };
    links.addData = [this](std::unique_ptr<CRmData> d) { doc.AppendData(std::move(d)); };
    page->SetLinks(links);
    data->m_referencePoints[0] = QPoint(1, 1);
    data->m_referencePoints[1] = QPoint(4, 3);
    const std::int16_t before = proctest::At(*data, 4, 2, 2);
    Click(1185);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Error[DLG 0556]: Parameter Error! [k]",
                                                            "Error[DLG 0555]: Parameter Error!"}));
    EXPECT_EQ(LastEntry(), "UserFunc(t) (prm =0.00 0.00 0.00 1.00 0.00 0.00 0.00 1.00 )");
    // The step ran and is recorded, yet the sample is still 40 + 2 - 2 = 40.
    EXPECT_EQ(proctest::At(*data, 4, 2, 2), before);
}

TEST_F(FilterPage, UserFunctionWindowReportsThePointsOfItsLastPreview)
{
    // A reference wave dragged in the window reaches the measurement's stored
    // points only through "Preview"; a drag followed directly by OK leaves
    // them as the last preview (or the opening) had them.
    struct Case {
        const char* name;
        bool previewAfterDrag;
        QPoint expectedFirst;
    };
    const Case cases[] = {
        {"drag, then OK", false, QPoint(1, 1)},
        {"drag, Preview, then OK", true, QPoint(4, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCalcView::Links links;
        links.runUserFuncDialog = [&](CDlgCalcUserFunc& dlg) {
            dlg.OnInitDialog();
            dlg.OnPreview();  // a preview at the opening points
            const CRmWave& first = *dlg.Waves()[0];
            const int z = data->GetZoom();
            // Delivers a left-button event to the window at once. No button counts as held during
            // the release, as with a real mouse.
            auto send = [&dlg](QEvent::Type type, QPoint at) {
                QMouseEvent e(type, QPointF(at), QPointF(dlg.mapToGlobal(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&dlg, &e);
            };
            // The image starts at (10, 10) and a pixel covers z x z screen points; the added z / 2
            // aims at the middle of pixel (4, 3). At zoom 2 that is (19, 17).
            const QPoint target(10 + 4 * z + z / 2, 10 + 3 * z + z / 2);
            // The press has to land on the wave's marker to take hold of it.
            send(QEvent::MouseButtonPress, first.GetMarkerRect().center());
            send(QEvent::MouseMove, target);
            send(QEvent::MouseButtonRelease, target);
            EXPECT_EQ(dlg.Waves()[0]->GetPoint(), QPoint(4, 3));  // the drag moved the wave
            if (c.previewAfterDrag)
                dlg.findChild<QPushButton*>("1237")->click();
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        };
        page->SetLinks(links);
        // Set anew for each case, since the case with a preview moves the first point.
        data->m_referencePoints[0] = QPoint(1, 1);
        data->m_referencePoints[1] = QPoint(4, 1);
        Click(1185);
        EXPECT_EQ(data->m_referencePoints[0], c.expectedFirst);
        // The wave that was not dragged keeps its point in both cases.
        EXPECT_EQ(data->m_referencePoints[1], QPoint(4, 1));
        // rfind from position 0 returning 0 means the entry starts with this text: the step ran
        // whether or not the new point was stored.
        EXPECT_EQ(LastEntry().rfind("UserFunc(t)", 0), 0u);
    }
}

}  // namespace

}  // namespace filterpagetest
