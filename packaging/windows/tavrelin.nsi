; tavrelin.nsi: the Windows setup program, built by scripts/release with
;   makensis -NOCD -DVERSION=0.1.0 -DPRODUCT_VERSION=0.1 -DFILES=LIST.nsh
;     -DICON=tavrelin.ico -DOUTFILE=SETUP.exe tavrelin.nsi
; PRODUCT_VERSION is the one of tavrelin.exe's version record. FILES is an
; include file that scripts/release writes from the folder the zip is made
; of (tavrelin.exe, static\, README.txt, LICENSE, keys.md), with the macros
; InstallFiles (File lines) and RemoveFiles (Delete and RMDir lines, deepest
; first), so that the uninstaller removes exactly the files the setup put
; there and nothing a user added.
;
; It installs for the current user alone, with no administrator rights, into
; %LOCALAPPDATA%\Programs\Tavrelin: a Start menu entry, optionally a shortcut
; in the Startup folder (start at sign-in, minimised), and the current user's
; Uninstall key, which Settings > Apps lists. Silent use:
;   setup.exe /S [/STARTUP=1|/STARTUP=0] [/D=FOLDER]
;   Uninstall.exe /S
; Without /STARTUP an upgrade keeps the choice made before (remembered in
; HKCU\Software\Tavrelin), a first installation starts nothing at sign-in.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include WinMessages.nsh
!include "${FILES}"

!define PRODUCT "Tavrelin"
!define PUBLISHER "The Tavrelin developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrelin"
!define SETTINGS_KEY "Software\Tavrelin"
!define UNINSTALLER "Uninstall.exe"
!define SHORTCUT "Tavrelin.lnk"
; Held while a setup or an uninstaller runs, so that a second one refuses.
!define MUTEX "Tavrelin-Setup-{6f3c2b9e-5d1a-4c47-9a0e-2b8d7e41c5f3}"
; ERROR_ALREADY_EXISTS, from CreateMutexW for a name that is taken.
!define ERROR_ALREADY_EXISTS 183

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An upgrade goes where the installed copy is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 The Tavrelin developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION} for you alone (no administrator \
  rights are needed).$\r$\n$\r$\n${PRODUCT} turns your phone into a remote for this PC: it runs a \
  small web server on your local network, and the keys you tap on its page in the phone's \
  browser are pressed on this PC.$\r$\n$\r$\nClick Next to continue."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
Page custom SignInPage SignInPageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Var StartAtSignIn ; "1" or "0"
Var Upgrade ; "1" when an installed copy is replaced
Var SignInBox
Var UpgradeRun ; "1" when a newer setup runs this uninstaller (/UPGRADE)

; OneAtATime: refuses to go on while another setup or uninstaller runs. The
; mutex lives as long as this process; Windows closes it at the exit.
!macro OneAtATime
  System::Call 'kernel32::CreateMutexW(p 0, i 1, w "${MUTEX}") p .r0 ?e'
  Pop $1
  ${If} $1 = ${ERROR_ALREADY_EXISTS}
    MessageBox MB_OK|MB_ICONEXCLAMATION "Another ${PRODUCT} setup or uninstaller is running. \
      Finish it first, then start this one again." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
!macroend

Function .onInit
  !insertmacro OneAtATime
  StrCpy $Upgrade 0
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
  ${AndIf} ${FileExists} "$INSTDIR\tavrelin.exe"
    StrCpy $Upgrade 1
  ${EndIf}
  ; The choice made before, then the command line's.
  ClearErrors
  ReadRegDWORD $StartAtSignIn HKCU "${SETTINGS_KEY}" "StartAtSignIn"
  ${If} ${Errors}
  ${OrIf} $StartAtSignIn != 1
    StrCpy $StartAtSignIn 0
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/STARTUP=" $1
  ${IfNot} ${Errors}
    ${If} $1 == 1
      StrCpy $StartAtSignIn 1
    ${ElseIf} $1 == 0
      StrCpy $StartAtSignIn 0
    ${Else}
      MessageBox MB_OK|MB_ICONSTOP "/STARTUP takes 1 or 0, not $\"$1$\"." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; An upgrade keeps the folder of the installed copy (its shortcuts point there).
Function SkipOnUpgrade
  ${If} $Upgrade = 1
    Abort
  ${EndIf}
FunctionEnd

Function SignInPage
  !insertmacro MUI_HEADER_TEXT "Start at sign-in" "Choose whether ${PRODUCT} starts when you sign in."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 40u "${PRODUCT} can start by itself each time you sign in to \
    Windows, in a minimised window, so that the phone finds it without a visit to the PC. \
    You can change this later by running this setup again."
  Pop $0
  ${NSD_CreateCheckbox} 0 50u 100% 12u "&Start ${PRODUCT} when I sign in"
  Pop $SignInBox
  ${If} $StartAtSignIn = 1
    ${NSD_Check} $SignInBox
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function SignInPageLeave
  ${NSD_GetState} $SignInBox $0
  ${If} $0 = ${BST_CHECKED}
    StrCpy $StartAtSignIn 1
  ${Else}
    StrCpy $StartAtSignIn 0
  ${EndIf}
FunctionEnd

; tavrelin.exe must not be running while its files are replaced: Windows
; keeps a running program's file from being written.
Function WaitForProgramToEnd
  ${DoWhile} ${FileExists} "$INSTDIR\tavrelin.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\tavrelin.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running. Close its window \
      (or press Ctrl+C in it), then click Retry." /SD IDCANCEL IDRETRY again
    SetErrorLevel 2
    Quit
    again:
  ${Loop}
FunctionEnd

Function StartProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\tavrelin.exe"'
FunctionEnd

Section "Tavrelin"
  SetShellVarContext current
  Call WaitForProgramToEnd
  ${If} $Upgrade = 1
    ; The installed copy's uninstaller takes its own files away (a file the
    ; new version no longer has included) and leaves the shortcuts, the
    ; keys and the folder.
    ExecWait '"$INSTDIR\${UNINSTALLER}" /S /UPGRADE _?=$INSTDIR'
  ${EndIf}

  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; Shortcuts start the program in its folder (SetOutPath is their working
  ; folder). Those of an upgrade are kept: the user may have added options
  ; to their targets.
  ${IfNot} ${FileExists} "$SMPROGRAMS\${SHORTCUT}"
    CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\tavrelin.exe" "" \
      "$INSTDIR\tavrelin.exe" 0 SW_SHOWNORMAL "" "Turns your phone into a remote for this PC"
  ${EndIf}
  ${If} $StartAtSignIn = 1
    ${IfNot} ${FileExists} "$SMSTARTUP\${SHORTCUT}"
      CreateShortcut "$SMSTARTUP\${SHORTCUT}" "$INSTDIR\tavrelin.exe" "" \
        "$INSTDIR\tavrelin.exe" 0 SW_SHOWMINIMIZED "" "Turns your phone into a remote for this PC"
    ${EndIf}
  ${Else}
    Delete "$SMSTARTUP\${SHORTCUT}"
  ${EndIf}
  WriteRegDWORD HKCU "${SETTINGS_KEY}" "StartAtSignIn" $StartAtSignIn

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tavrelin.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/UPGRADE" $1
  ${If} ${Errors}
    StrCpy $UpgradeRun 0
    ; A setup that runs this uninstaller holds the mutex itself.
    !insertmacro OneAtATime
  ${Else}
    StrCpy $UpgradeRun 1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  ; A running tavrelin.exe cannot be deleted: then nothing is removed.
  Delete "$INSTDIR\tavrelin.exe"
  ${If} ${FileExists} "$INSTDIR\tavrelin.exe"
    MessageBox MB_OK|MB_ICONEXCLAMATION "${PRODUCT} is running, so it cannot be removed. \
      Close its window (or press Ctrl+C in it), then uninstall again." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  !insertmacro RemoveFiles
  ${If} $UpgradeRun = 1
    Return
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only an empty folder: files a user put there stay.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$SMSTARTUP\${SHORTCUT}"
  DeleteRegValue HKCU "${SETTINGS_KEY}" "StartAtSignIn"
  DeleteRegKey /ifempty HKCU "${SETTINGS_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
