; The per-user installer of Kuzmerka for 64-bit Windows. No administrator rights: the game goes
; to the user's own programs folder, the shortcut to the user's Start menu and the uninstaller's
; entry to HKCU, which is the user's "Apps" list. packaging/windows/CMakeLists.txt runs makensis
; with VERSION, PUBLISHER, STAGE (the folder holding kuzmerka.exe and LICENSE.txt), OUTFILE and,
; when the build has one, ICON.

; wine64 runs no 32-bit installer without wine32, and 64-bit Windows needs none.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
; The installed files are dated by the install, so the installer holds no time of the build.
SetDateSave off

!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kuzmerka"

Name "Kuzmerka"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kuzmerka"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
; The game's name where NSIS would print its own, and its version.
BrandingText "Kuzmerka ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!ifdef ICON
    !define MUI_ICON "${ICON}"
    !define MUI_UNICON "${ICON}"
!endif
!define MUI_FINISHPAGE_RUN "$INSTDIR\kuzmerka.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Czech on a Czech Windows; elsewhere the first, English, which more players read than Czech.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Czech"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Kuzmerka"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Kuzmerka ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    File "${STAGE}/kuzmerka.exe"
    File "${STAGE}/LICENSE.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; One program, so one shortcut at the top of the Start menu's list, no folder.
    CreateShortcut "$SMPROGRAMS\Kuzmerka.lnk" "$INSTDIR\kuzmerka.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kuzmerka"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kuzmerka.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as the Apps list reads it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what the installer put there: a folder the user filled stays, with the user's files.
Section "Uninstall"
    Delete "$SMPROGRAMS\Kuzmerka.lnk"
    Delete "$INSTDIR\kuzmerka.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
