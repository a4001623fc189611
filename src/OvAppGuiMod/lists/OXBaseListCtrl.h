// COXBaseListCtrl: the record list view the record list handler drives. A view keeps pointers to
// row data that the handler's row collection owns and never deletes them. Images are indexes into
// the view's image sinks, colours COLORREF (red in the low byte), the drag image an opaque
// CImageList. The defaults answer "nothing done"; a view overrides what it offers.
// Thread safety: a view is used on the GUI thread only; the handler's worker never calls it.
#pragma once

#include <memory>
#include <unordered_map>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXObject;
class CImageList;
class ISysActInstContext;
class ISysDBGrid;
class ISysDBGridField;
class IImageSink;
struct _tagOBJDRAGGINGCONTEXT;

namespace GridListCtrl {

class COXListHandler;

// What a view tells its window: rows were added (the old message 1125), the rows were emptied,
// or a row's look changed.
class IRecordListSink {
public:
    virtual ~IRecordListSink() = default;
    virtual void OnRowsAdded() = 0;
    virtual void OnRowsCleared() {}
    virtual void OnRowChanged(int row) { (void)row; }
    // The view's chosen rows were set by the handler (the row taking a deleted one's place).
    virtual void OnSelectionSetByHandler() {}
    // True while the user types into a cell of the view.
    virtual bool IsEditingCell() const { return false; }
};

// The container around a view (its mini tool bar); a view without one ignores these calls.
class IGridContainerHost {
public:
    virtual ~IGridContainerHost() = default;
    virtual void ShowDBGridMiniToolBar(int show, int toolBarId) = 0;
    virtual void SetDBGridListMiniToolCaption(const CString& caption) = 0;
    virtual void UpdateMiniToolContextData(COXObject* values) = 0;
};

class COXBaseListCtrl : public CObject {
public:
    COXBaseListCtrl();
    ~COXBaseListCtrl() override;
    COXBaseListCtrl(const COXBaseListCtrl&) = delete;
    COXBaseListCtrl& operator=(const COXBaseListCtrl&) = delete;

    // Set before CreateBaseListCtrl: the context the handler is made from, the window handle, the
    // container (may be null), the image sinks (owned by the window; may be null) and a handler
    // made elsewhere (not owned).
    void SetContextText(const CString& context) { m_contextText = context; }
    const CString& GetContextText() const { return m_contextText; }
    void SetListWnd(HWND window) { m_listWnd = window; }
    void SetContainer(IGridContainerHost* container) { m_container = container; }
    void SetImageSinks(IImageSink* items, IImageSink* headers);
    void SetHandler(COXListHandler* handler) { m_handler = handler; }
    void SetRecordListSink(IRecordListSink* sink) { m_sink = sink; }

    // Makes the handler when none was given (owned then) and sets it up from the context; 1.
    int CreateBaseListCtrl();
    IImageSink* GetListItemImageList() const { return m_itemImages; }
    IImageSink* GetListHeaderImages() const { return m_headerImages; }
    IGridContainerHost* GetGridListContainer() const { return m_container; }
    ISysDBGrid* GetSysDBGrid() const { return m_grid; }
    COXListHandler* GetHandler() const { return m_handler; }
    HWND GetAttachListCtrlWnd() const { return m_listWnd; }
    IRecordListSink* GetRecordListSink() const { return m_sink; }
    // -1 for null, unknown fields and fields without a column.
    int GetDBGridFieldColumn(ISysDBGridField* field) const;
    int GetDBGridFieldColumn(const CString& fieldName) const;
    ISysDBGridField* GetColumnDBGridField(int column) const;
    void InvalidateListCtrl();
    void ShowDBGridMiniToolBar(int show, int toolBarId);
    void SetDBGridListMiniToolCaption(const CString& caption);
    void UpdateGridListMiniToolContextData(COXObject* values);

    virtual int GetSelectedRowData(CArray<COXObject*>& out);
    virtual COXObject* GetSelectedRowData();
    virtual int InitializeListCtrl(ISysDBGrid* grid);
    virtual int SetImageListToListCtrl();
    virtual int DeleteListAllRecords();
    virtual int DeleteSelectedListItem();
    virtual int SelectListCtrlAllItems();
    virtual int UnSelectListCtrlAllItems();
    virtual int GetGridListSelectedCount();
    virtual int GetGridListItemCount();
    virtual int SetGridListSelectedItem(int index);
    virtual int GetGridListSelectedItem();
    virtual int IsRecordEnableCreateRow(COXObject& record);
    virtual int MoveSelListItemToTop();
    virtual int MoveSelListItemToBottom();
    virtual int MoveSelectedListItem(int up);
    virtual int RemoveListItemKeyMap(int resId, int insId);
    virtual int FindRowByResInstID(int resId, int insId);
    virtual int SelectListCtrlItem(int resId, int insId);
    virtual int GetListAllRowData(CArray<COXObject*>& out);
    virtual int EditSelItemRecordField(COXObject* row, const CString& fieldName);
    virtual int UpdateListItemRecordRow(COXObject& record, int, int);
    virtual COXObject* GetGridListRowData(int resId, int insId);
    // The row data of a new row: a copy of record added to the handler's row collection (the
    // handler owns it); null when no row was made.
    virtual COXObject* CreateListItemRecordRow(COXObject& record, int added, int select);
    virtual COXObject* CreateTreeListNodeRecord(COXObject* parentRow, COXObject& record);
    virtual int SetGridListItemImage(ISysDBGridField* field, COXObject* row, int image);
    virtual int SetDBGridListRowImage(int resId, int insId, int image);
    virtual int SetDBGridListRowBold(int resId, int insId, int bold);
    virtual int SetDBGridListRowColor(int resId, int insId, int isText, int color);
    virtual CImageList* CreateDraggingImageList(POINT* hotSpot);
    virtual void SelectDragDropTarget(int index);
    virtual int HitTestDragDropTarget(CPoint point);
    virtual int EndDragDropObject(CPoint point, int, _tagOBJDRAGGINGCONTEXT* context);
    virtual int SaveDBGridListState();
    virtual int SetDBGridListStyle(COXObject& styles);
    virtual CString GetGridListFocusCellText();
    virtual int SetGridListColumnCheck(const CString& fieldName, int check, const CString& condition);
    virtual int RegisterBuildContextCallBack(ISysActInstContext* context);

protected:
    void MapFieldColumn(ISysDBGridField* field, int column);

    CString m_contextText;
    HWND m_listWnd = nullptr;
    IGridContainerHost* m_container = nullptr;
    IImageSink* m_itemImages = nullptr;
    IImageSink* m_headerImages = nullptr;
    COXListHandler* m_handler = nullptr;
    std::unique_ptr<COXListHandler> m_ownedHandler;
    std::unordered_map<ISysDBGridField*, int> m_fieldColumns;
    std::unordered_map<int, ISysDBGridField*> m_columnFields;
    ISysDBGrid* m_grid = nullptr;
    IRecordListSink* m_sink = nullptr;
};

}  // namespace GridListCtrl
