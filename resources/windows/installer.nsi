; The Korvid Manager installer for Windows, made by makensis (package nsis)
; from the staged program folder; scripts/build-windows --package runs
;   makensis -DVERSION=<major.minor.build> -DSTAGE=<staged folder>
;            -DICON=<korvid-manager.ico> -DOUTFILE=<setup .exe>
;            -DTARGET=<amd64-unicode|x86-unicode> -DFILES=<files.nsh>
;            resources/windows/installer.nsi
; FILES is the list of what the program folder holds, written by
; scripts/build-windows from the build's list: the macros KorvidInstallFiles
; (File lines) and KorvidUninstallFiles (the matching Delete/RMDir lines).
;
; The program is 64-bit and needs Windows 10 or later. The installer is a
; 64-bit program itself, which 32-bit Windows refuses to start with its own
; message; should it start anyway (a 32-bit build of it), it says what it
; needs and stops, and likewise on a Windows older than 10.
;
; It installs for the current user only and asks for no administrator
; rights: into %LOCALAPPDATA%\Programs\Korvid Manager, a folder the user
; owns, so that a manager update (the relaunch program, manager_vistaster.exe)
; can put its new files over the installed ones. It adds a Start menu entry
; and an entry in the user's list of installed programs. The uninstaller
; removes exactly what the installer put there; the settings and downloads in
; %APPDATA%\KorvidCache and everything on the Korvid drives stay.

Unicode true
Target ${TARGET}
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "x64.nsh"
!include "${FILES}"

!define PRODUCT "Korvid Manager"
!define PROGRAM "korvid-manager.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvidManager"
!define SETTINGS_KEY "Software\Korvid\Korvid Manager"
!define NEEDS "${PRODUCT} needs 64-bit Windows 10 or later."

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "CompanyName" "Korvid"
VIAddVersionKey "LegalCopyright" "Korvid"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION} for you alone (no administrator rights needed).$\r$\n$\r$\n${NEEDS}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${NEEDS}$\r$\nThis computer runs 32-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_OK|MB_ICONSTOP "${NEEDS}$\r$\nThis computer runs an older Windows." /SD IDOK
    Abort
  ${EndIf}
  ; The Start menu entry goes into the user's own Start menu.
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Korvid Manager" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro KorvidInstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Korvid"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; What the installer put there, and nothing else: never the settings and
  ; downloads in %APPDATA%\KorvidCache, never a drive.
  !insertmacro KorvidUninstallFiles
  Delete "$INSTDIR\uninstall.exe"
  ; Removed only when empty: files someone else put there stay.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Korvid"
SectionEnd
