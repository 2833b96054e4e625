#pragma once

// The product family's table of settings keys, written once. Each row is the
// key's name (also its name in the settings file) and its default. The enum
// below numbers the rows from 1; `KEYS_INI` (0) and `KEYS_END` (116) are
// markers that hold no setting, named "_INI" and "_END" in the file.
//
// Defaults marked TEMBRISK_COMPUTED are filled in by the store at construction
// (the file manager's path and the application font). TEMBRISK_TEXT_LIST is an
// empty text list.
#define TEMBRISK_SETTING_KEYS(X) \
    X(VERSION, QStringLiteral("1.6.0")) \
    X(BIN_DIR, QStringLiteral("./")) \
    X(LANG, QStringLiteral("ja")) \
    X(NODE_LEVEL_DEF, 0) \
    X(EDGE_LEVEL_DEF, 0) \
    X(FC_NSIZE, 128) \
    X(FC_N_DIV_X, 4) \
    X(FC_N_DIV_Y, 4) \
    X(FC_COLOR_VAL_SAMP, 32) \
    X(CDP_SIM_VAL_SINGLE, true) \
    X(KDTREE_NLEAF, 0) \
    X(THREAD_BUFSIZE_TARGET, 10) \
    X(THREAD_BUFSIZE_NODE, 10000) \
    X(THREAD_BUFSIZE_EDGE, 1000) \
    X(THREAD_BUFSIZE_RENODE, 1000) \
    X(THREAD_BUFSIZE_REEDGE, 1000) \
    X(THREAD_PRIORITY, 2) \
    X(CMD_STACK_SIZE, 10) \
    X(KB_LEVEL_PLUS, QStringLiteral("z")) \
    X(KB_LEVEL_MINUS, QStringLiteral("x")) \
    X(KB_REVIEW, QStringLiteral("r")) \
    X(EXPLORER_PATH, TEMBRISK_COMPUTED) \
    X(BROWSER_PATH, QStringLiteral("rundll32")) \
    X(BROWSER_ARG_LIST, TEMBRISK_TEXT_LIST) \
    X(INIT_AUTO_LOAD, true) \
    X(LOAD_SAFE, false) \
    X(RECENT_FILE_LIST, TEMBRISK_TEXT_LIST) \
    X(RECENT_FILE_MAX, 8) \
    X(ACT_MODE, 0) \
    X(TABLE_STATE, QStringLiteral("0,1,2,3,4,5,6,7//100,100,50,100,100,50,100,50")) \
    X(VIEW_COL_THUMB_A, true) \
    X(VIEW_COL_NAME_A, true) \
    X(VIEW_COL_LEVEL_A, false) \
    X(VIEW_COL_THUMB_B, true) \
    X(VIEW_COL_NAME_B, true) \
    X(VIEW_COL_LEVEL_B, false) \
    X(VIEW_COL_SIM_VAL, true) \
    X(VIEW_COL_SIM_LV, false) \
    X(VIEW_LIMIT_EDGE, 1000) \
    X(VIEW_LIMIT_EDGE1, 150) \
    X(VIEW_LIMIT_EDGE2, 500) \
    X(VIEW_LIMIT_EDGE3, 1000) \
    X(VIEW_LIMIT_EDGE4, -1) \
    X(VIEW_LIMIT_EDGE5, -1) \
    X(SIM_VAL_FORMAT, QStringLiteral("%6.4f")) \
    X(VIEW_SIM_TYPE, 0) \
    X(VIEW_SIM_VAL_LIMIT_VIEW, 0.8) \
    X(VIEW_SIM_VAL_LIMIT_EDGE, 0.7) \
    X(VIEW_EDGE_FILTER_LEVEL_ENUM, 1) \
    X(VIEW_EDGE_FILTER_LEVEL_VAL, 0) \
    X(VIEW_NODE_FILTER_LEVEL_ENUM, 1) \
    X(VIEW_NODE_FILTER_LEVEL_VAL, 0) \
    X(VIEW_NODE_COMP_INV_ORDER, false) \
    X(VIEW_NODE_COMP, 1) \
    X(VIEW_NODE_NAME, 0) \
    X(VIEW_THUMBNAIL, false) \
    X(VIEW_THUMBNAIL_SIZE_W, 32) \
    X(VIEW_THUMBNAIL_SIZE_H, 32) \
    X(VIEW_THUMBNAIL_SIZE1, 32) \
    X(VIEW_THUMBNAIL_SIZE2, 64) \
    X(VIEW_THUMBNAIL_SIZE3, 128) \
    X(ALWAYS_VIEW_DATA_INFO, true) \
    X(OPT_ADD_TARGET_ACT, 1) \
    X(OPT_AUTO_RESIZE_RC, false) \
    X(OPT_FONT_FAMILY, TEMBRISK_COMPUTED) \
    X(OPT_FONT_POINTSIZE, TEMBRISK_COMPUTED) \
    X(OPT_FONT_WEIGHT, TEMBRISK_COMPUTED) \
    X(OPT_FONT_ITALIC, TEMBRISK_COMPUTED) \
    X(OPT_DEF_FONT_FAMILY, TEMBRISK_COMPUTED) \
    X(OPT_DEF_FONT_POINTSIZE, TEMBRISK_COMPUTED) \
    X(OPT_DEF_FONT_WEIGHT, TEMBRISK_COMPUTED) \
    X(OPT_DEF_FONT_ITALIC, TEMBRISK_COMPUTED) \
    X(DUST_PATH, QStringLiteral("./dust")) \
    X(CLEAR_DUST_AT_END, false) \
    X(CONFIRM_CLOSE_EVENT, true) \
    X(MAINWINDOW_X, -1) \
    X(MAINWINDOW_Y, -1) \
    X(MAINWINDOW_WIDTH, 500) \
    X(MAINWINDOW_HEIGHT, 200) \
    X(MAINWINDOW_STATE, QString()) \
    X(FRM_DIRCATE_GROUPING, true) \
    X(FRM_DIRCATE_CTFILE_USE, true) \
    X(FRM_DIRCATE_CTFILE, QString()) \
    X(FRM_DIRCATE_DC_ACT_MODE, 0) \
    X(FRM_DIRCATE_TREE_SORT, true) \
    X(VIEW_FILE_INFO_DETAIL, true) \
    X(IMG_VIEW_MODE_ENUM, 1) \
    X(DLG_FILE_VIEW_X, -1) \
    X(DLG_FILE_VIEW_Y, -1) \
    X(DLG_FILE_VIEW_WIDTH, -1) \
    X(DLG_FILE_VIEW_HEIGHT, -1) \
    X(HIDE_FILE_VIEW_DIFF_SIM_VAL, true) \
    X(DLG_IMAGE_VIEWER_X, -1) \
    X(DLG_IMAGE_VIEWER_Y, -1) \
    X(DLG_IMAGE_VIEWER_WIDTH, -1) \
    X(DLG_IMAGE_VIEWER_HEIGHT, -1) \
    X(DLG_DIR_EDIT_X, -1) \
    X(DLG_DIR_EDIT_Y, -1) \
    X(DLG_DIR_EDIT_W, -1) \
    X(DLG_DIR_EDIT_H, -1) \
    X(DLG_IMAGE_LIST_X, -1) \
    X(DLG_IMAGE_LIST_Y, -1) \
    X(DLG_IMAGE_LIST_W, -1) \
    X(DLG_IMAGE_LIST_H, -1) \
    X(DLG_IL_VIEW_BUTTON_FRAME, true) \
    X(DLG_IL_LIST_VIEW_MODE, 0) \
    X(DLG_IL_ICON_SIZE, 0) \
    X(DLG_IL_ZOOM_TYPE, 0) \
    X(DLG_IL_MOUSE_CLICK_MODE, 2) \
    X(DLG_IL_MOUSE_WHEEL_MODE, 0) \
    X(DLG_IL_MOUSE_WHEEL_SENSITIVE, 5) \
    X(DLG_IL_INIT_SCROLL_AT_REDRAW, true) \
    X(DLG_IL_SPLIT_SIZE0, 50) \
    X(DLG_IL_SPLIT_SIZE1, 100) \
    X(DDEBUG, false)

enum SettingKey : int {
    KEYS_INI = 0,
#define TEMBRISK_SETTING_ENUMERATOR(name, defaultValue) name,
    TEMBRISK_SETTING_KEYS(TEMBRISK_SETTING_ENUMERATOR)
#undef TEMBRISK_SETTING_ENUMERATOR
    KEYS_END
};

static_assert(KEYS_END == 116, "the family's key table has 115 keys");

// The key's name as the settings file spells it, "_INI" and "_END" included;
// nullptr for a number outside 0..KEYS_END.
const char *settingKeyName(int key);

// The value-name tables of the family's enumerated keys. Each starts with
// "NON" and ends with "_END", whose position is the number of values.
namespace SettingEnums {
extern const char *const actMode[];
extern const char *const nodeComp[];
extern const char *const nodeName[];
extern const char *const boundary[];
extern const char *const levelFilter[];
extern const char *const addTargetAct[];
extern const char *const sortMode[];
extern const char *const imgViewMode[];
} // namespace SettingEnums
