#pragma once
// Resource and control ids of the converter's window, shared by the Windows resource script and
// both windows' code (the Qt window names its widgets after them).
#ifndef IDC_STATIC
#define IDC_STATIC (-1)  // labels and frames the code never addresses
#endif

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_REELWRIGHT_DIALOG 102
#define IDR_MAINFRAME 128

// System-menu command of the About item; system commands keep their low four bits clear.
#define IDM_ABOUTBOX 0x0010

#define IDC_LOG_LIST 1001
#define IDC_CHOOSE_FILES 1002
#define IDC_CONVERT 1003
#define IDC_FILE_LIST 1004
#define IDC_DELETE 1005
#define IDC_CLEAR 1006
#define IDC_AVAILABLE_MEMORY 1007
#define IDC_TOTAL_MEMORY 1008
#define IDC_FREE_MEMORY 1009
// "保留 H.265 编码": H.265 recordings are copied into the AVI as they are instead of being
// re-encoded; the choice is remembered between runs.
#define IDC_KEEP_H265 1010
// "同时转码" with its number: how many recordings are converted at once; remembered between runs.
#define IDC_JOBS_LABEL 1011
#define IDC_JOBS 1012
#define IDC_JOBS_SPIN 1013
