; The Korvid Manager installer for Windows, made by makensis (package nsis)
; from the staged program folder; scripts/build-windows --package runs
;   makensis -DVERSION=<major.minor.build> -DSTAGE=<staged folder>
;            -DICON=<korvid-manager.ico> -DOUTFILE=<setup .exe>
;            -DTARGET=<x86-unicode|amd64-unicode> resources/windows/installer.nsi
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

!define PRODUCT "Korvid Manager"
!define PROGRAM "korvid-manager.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvidManager"
!define SETTINGS_KEY "Software\Korvid\Korvid Manager"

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
  ; The Start menu entry goes into the user's own Start menu.
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Korvid Manager" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\${PROGRAM}"
  File "${STAGE}\manager_vistaster.exe"
  File /r "${STAGE}\manager_pics"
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
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\manager_vistaster.exe"
  RMDir /r "$INSTDIR\manager_pics"
  Delete "$INSTDIR\uninstall.exe"
  ; Removed only when empty: files someone else put there stay.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Korvid"
SectionEnd
