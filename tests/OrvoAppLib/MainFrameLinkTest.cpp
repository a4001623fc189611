/*
 * Tests the link between the application and its main frame handler: which frame is current, how
 * popups and act instances posted through the application wait in the frame, and how an object
 * drag starts, is queried and ends. Most tests build a frame over a RecordingView and hand it over
 * with AttachMainFrame. Posting only queues. The view or the service sees the work once
 * DispatchFrameMessages runs, so the tests check for nothing before that call and for the effect
 * after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FrameTestSupport.h"
#include "OrvoPlatform/core/ImageList.h"

namespace {

class MainFrameLinkTest : public AppFixture {};

TEST_F(MainFrameLinkTest, MainWindowIsTheFramesView) {
    EXPECT_EQ(app->GetMainWindow(), nullptr);
    EXPECT_EQ(app->CreateMDIMainFrame(128), 1);
    COXMainFrameHandler* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app->QueryInterface(L"GUID_MAINFRAMEWND"), frame);
    // A frame without a view has no window.
    host.SetMainWindow(FakeGuiHost::Window(5));
    EXPECT_EQ(app->GetMainWindow(), nullptr);
    RecordingView view;
    frame->SetView(&view);
    // The view's window wins over the host's window 5 set above.
    EXPECT_EQ(app->GetMainWindow(), view.window);
    frame->SetView(nullptr);

    // A frame attached from elsewhere replaces the created one, which is destroyed.
    {
        COXMainFrameHandler other(app.get(), &view);
        app->AttachMainFrame(&other);
        EXPECT_EQ(app->GetMainFrame(), &other);
        EXPECT_EQ(app->QueryInterface(L"GUID_MAINFRAMEWND"), &other);
    }
    // Its destruction detached it.
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_EQ(app->QueryInterface(L"GUID_MAINFRAMEWND"), nullptr);
    // With no frame at all the host's window answers, whereas a frame without a view gave null.
    EXPECT_EQ(app->GetMainWindow(), FakeGuiHost::Window(5));
}

TEST_F(MainFrameLinkTest, AFrameMayOutliveItsApplication) {
    RecordingView view;
    auto frame = std::make_unique<COXMainFrameHandler>(app.get(), &view);
    app->AttachMainFrame(frame.get());
    app->ShowPopupMesage(L"queued");
    // The application goes first, with a popup still queued. The frame's pointer to it must be
    // cleared, so that the calls below answer 0 or an empty text instead of reaching a destroyed
    // object.
    app.reset();
    EXPECT_EQ(frame->GetApp(), nullptr);
    EXPECT_EQ(frame->HandleFrameMessage(0x1500, 0, 0), 0);
    EXPECT_EQ(frame->ActInvoke(L"CloseAllAppCells", L""), L"");
    frame.reset();
}

TEST_F(MainFrameLinkTest, PopupFromAWorkerReachesTheViewWhenDispatched) {
    // Without a frame nothing happens.
    app->ShowPopupMesage(L"lost");
    RecordingView view;
    COXMainFrameHandler frame(app.get(), &view);
    app->AttachMainFrame(&frame);
    app->GetAppSysParams()->SetAt(L"AUTOCLOSESECOND", L"9");
    std::atomic<int> wakes{0};
    frame.SetPostWaker([&] { ++wakes; });
    // The text holds a backslash and a letter for each break, and the popup must carry a real CR
    // LF. The %s has to arrive unchanged, so the text may not be used as a format.
    std::thread worker([&] { app->ShowPopupMesage(L"first\\r\\nsecond %s"); });
    // After the join the post is complete, so an empty popup list shows that the message is queued
    // and not merely late.
    worker.join();
    EXPECT_TRUE(view.popups.empty());
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(frame.DispatchFrameMessages(), 1);
    ASSERT_EQ(view.popups.size(), 1u);
    const _tagPopupMessageParam& popup = view.popups[0];
    EXPECT_EQ(popup.strMessageText, L"first\r\nsecond %s");
    EXPECT_EQ(popup.nEnableAnimation, 1);
    EXPECT_EQ(popup.nAnimationType, 2);
    EXPECT_EQ(popup.nAnimationSpeed, 30);
    EXPECT_EQ(popup.nTransparency, 255);
    EXPECT_EQ(popup.nSmallCaption, 1);
    EXPECT_EQ(popup.nAutoClose, 1);
    EXPECT_EQ(popup.nAutoCloseSecond, 9);
    EXPECT_EQ(popup.nImageLegendID, 0);
    EXPECT_EQ(popup.strMessageURL, L"") << "no link where a click does nothing";
    EXPECT_EQ(popup.strClickActInsIDs, L"");
    EXPECT_EQ(frame.DispatchFrameMessages(), 0);
    // With a click action the link shows, by default "Click Here to ...".
    app->GetAppSysParams()->SetAt(L"ClickActInsIDs", L"12");
    app->ShowPopupMesage(L"linked");
    EXPECT_EQ(frame.DispatchFrameMessages(), 1);
    ASSERT_EQ(view.popups.size(), 2u);
    EXPECT_EQ(view.popups[1].strMessageURL, L"Click Here to ...");
    EXPECT_EQ(view.popups[1].strClickActInsIDs, L"12");
    // A popup still queued when the frame goes is freed with it.
    app->ShowPopupMesage(L"left");
    app->AttachMainFrame(nullptr);
}

TEST_F(MainFrameLinkTest, PostedActInstancesRunOnTheFrameThreadWithACopyOfTheArguments) {
    AddActInst(12);
    RecordingView view;
    COXMainFrameHandler frame(app.get(), &view);
    app->AttachMainFrame(&frame);
    // An empty id list queues nothing, hence 0 messages dispatched.
    app->PostMDIMainFrameHandle(L"", nullptr);
    EXPECT_EQ(frame.DispatchFrameMessages(), 0);

    COXObject args;
    args.SetAt(L"PAGE", L"3");
    app->PostMDIMainFrameHandle(L"12", &args);
    args.SetAt(L"PAGE", L"changed");
    app->PostMDIMainFrameHandle(L"12", nullptr);
    EXPECT_TRUE(service.Calls().empty());
    EXPECT_EQ(frame.DispatchFrameMessages(), 2);
    auto calls = service.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].context.GetValue(L"ARG_PAGE"), L"3");
    EXPECT_EQ(calls[0].context.GetValue(L"CTX"), L"CTX_MDIMainFrame");
    CString missing;
    // Lookup tells a missing argument from an empty one, which GetValue would not show here.
    EXPECT_FALSE(calls[1].context.Lookup(L"ARG_PAGE", missing));
    app->AttachMainFrame(nullptr);
}

TEST_F(MainFrameLinkTest, DragNeedsImagesAndASourceWindow) {
    // The host is not a CWnd; its address only serves as a non-null source window to compare.
    CWnd* source = reinterpret_cast<CWnd*>(&host);
    _tagOBJDRAGGINGCONTEXT noImages;
    noImages.nContextID = 4;
    noImages.pSourceWnd = source;
    EXPECT_EQ(app->StartObjectDragging(noImages), 0);
    EXPECT_EQ(app->IsDraggingTarget(4), 0);
    EXPECT_EQ(app->IsDraggingObject(4, source), 0);
    EXPECT_EQ(app->GetDraggingImages(), nullptr);
    // The refused start still leaves its context readable, although no drag is running.
    ASSERT_NE(app->GetDraggingContext(), nullptr);
    EXPECT_EQ(app->GetDraggingContext()->nContextID, 4);
    EXPECT_EQ(app->EndObjectDragging(), 0);

    _tagOBJDRAGGINGCONTEXT first = noImages;
    first.pDragImages = new CImageList;
    first.pSourceWnd = nullptr;
    EXPECT_EQ(app->StartObjectDragging(first), 0);
    // A refused drag does not take the list over, so the test deletes it.
    delete first.pDragImages;

    // A drag owns its list: the next drag and the end delete it.
    first.pDragImages = new CImageList;
    first.pSourceWnd = source;
    EXPECT_EQ(app->StartObjectDragging(first), 1);
    EXPECT_EQ(app->IsDraggingTarget(4), 1);
    EXPECT_EQ(app->IsDraggingTarget(5), 0);
    // The running drag has id 4, yet 5 with the same source gives 1: unlike IsDraggingTarget, the
    // id does not decide here.
    EXPECT_EQ(app->IsDraggingObject(5, source), 1);
    EXPECT_EQ(app->GetDraggingImages(), first.pDragImages);
    _tagOBJDRAGGINGCONTEXT second = first;
    second.nContextID = 5;
    // The copy still points to the first drag's list, so it needs its own before the start deletes
    // that one.
    second.pDragImages = new CImageList;
    EXPECT_EQ(app->StartObjectDragging(second), 1);
    EXPECT_EQ(app->IsDraggingTarget(5), 1);
    EXPECT_EQ(app->EndObjectDragging(), 1);
    EXPECT_EQ(app->EndObjectDragging(), 0);
    EXPECT_EQ(app->GetDraggingImages(), nullptr);
    // A drag still running when the application goes is ended by it.
    second.pDragImages = new CImageList;
    EXPECT_EQ(app->StartObjectDragging(second), 1);
}

}  // namespace
