; Additions to the installer script that CPack writes from its NSIS template;
; included near its top (CPACK_NSIS_DEFINES), so the template's variables
; ($DO_NOT_ADD_TO_PATH and the others) are declared already.

!include FileFunc.nsh

; A silent install (/S) shows no options page, so its PATH choice comes from
; the command line: /PATH=user adds bin to the current user's PATH, /PATH=all
; to every user's, /PATH=no leaves the PATH alone. An upgrade without /PATH
; keeps the choice of the installation it replaces; a first install without
; it adds nothing (the page's default).

; The choices of the installation an upgrade replaces, read before it is
; removed; empty when there was none.
Var korvid_old_do_not_add
Var korvid_old_all_users
Var korvid_old_current_user

; Called first in the main install section, before anything is installed or
; removed: an unknown option ends the installer with status 2 and leaves an
; installed korvid as it was. Then the installation this one replaces is
; removed, here rather than in the template's .onInit, which would remove it
; before any option is checked.
Function korvid_prepare_install
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PATH=" $R1
  IfErrors options_checked
  StrCmp $R1 "user" options_checked
  StrCmp $R1 "all" options_checked
  StrCmp $R1 "no" options_checked
  MessageBox MB_OK|MB_ICONSTOP "Unknown /PATH=$R1: give /PATH=user, /PATH=all or /PATH=no." /SD IDOK
  ; The section made $INSTDIR the working folder, and made it if it was not
  ; there: a new, empty folder goes again.
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
  SetErrorLevel 2
  Quit
options_checked:
  Call korvid_remove_old_installation
  Call korvid_refresh_path
FunctionEnd

; Runs the uninstaller of the installation this one replaces, in its own
; folder and waiting for it (_?=: without it the uninstaller starts a copy of
; itself and returns at once, and would go on removing, the PATH entry
; included, while this installer installs). It cannot remove its own file,
; which goes here.
Function korvid_remove_old_installation
  ReadRegStr $R2 SHCTX "${KORVID_UNINSTALL_KEY}" "UninstallString"
  StrCmp $R2 "" done
  ReadRegStr $korvid_old_do_not_add SHCTX "${KORVID_UNINSTALL_KEY}" "DoNotAddToPath"
  ReadRegStr $korvid_old_all_users SHCTX "${KORVID_UNINSTALL_KEY}" "AddToPathAllUsers"
  ReadRegStr $korvid_old_current_user SHCTX "${KORVID_UNINSTALL_KEY}" "AddToPathCurrentUser"
  ; The registered string is the quoted path of the uninstaller.
  StrCpy $R3 $R2 1
  StrCmp $R3 '"' 0 +2
    StrCpy $R2 $R2 -1 1
  ${GetParent} $R2 $R4
  ClearErrors
  ExecWait '"$R2" /S _?=$R4'
  IfErrors 0 removed
    MessageBox MB_OK|MB_ICONSTOP "The installed korvid could not be removed." /SD IDOK
    SetErrorLevel 1
    Quit
removed:
  Delete "$R2"
  RMDir "$R4"
  SetOutPath "$INSTDIR"
done:
FunctionEnd

; The template adds bin to the PATH only when this process's PATH lacks it,
; and that PATH is the one the installer started with: after an upgrade
; removed the entry, it still holds it. It is set anew from what the
; registry holds now.
Function korvid_refresh_path
  ReadRegStr $R5 HKLM "SYSTEM\CurrentControlSet\Control\Session Manager\Environment" "PATH"
  ReadRegStr $R6 HKCU "Environment" "PATH"
  System::Call 'kernel32::SetEnvironmentVariable(t "PATH", t "$R5;$R6")'
FunctionEnd

; Called at the end of the main install section, after the page's choice was
; recorded and before the section that changes the PATH: the choice of the
; command line, or of the installation replaced, is recorded again where the
; uninstaller looks to take bin off the same PATH.
Function korvid_path_choice_from_command_line
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PATH=" $R1
  IfErrors 0 from_option
  ; No /PATH: an upgrade keeps what the installation it replaced chose,
  ; when nobody was asked (a silent install).
  IfSilent 0 done
  StrCmp $korvid_old_do_not_add "" done
  StrCpy $DO_NOT_ADD_TO_PATH $korvid_old_do_not_add
  StrCpy $ADD_TO_PATH_ALL_USERS $korvid_old_all_users
  StrCpy $ADD_TO_PATH_CURRENT_USER $korvid_old_current_user
  Goto record
from_option:
  StrCpy $DO_NOT_ADD_TO_PATH 0
  StrCpy $ADD_TO_PATH_ALL_USERS 0
  StrCpy $ADD_TO_PATH_CURRENT_USER 0
  StrCmp $R1 "user" 0 +2
    StrCpy $ADD_TO_PATH_CURRENT_USER 1
  StrCmp $R1 "all" 0 +2
    StrCpy $ADD_TO_PATH_ALL_USERS 1
  StrCmp $R1 "no" 0 +2
    StrCpy $DO_NOT_ADD_TO_PATH 1
record:
  Push "DoNotAddToPath"
  Push $DO_NOT_ADD_TO_PATH
  Call ConditionalAddToRegistry
  Push "AddToPathAllUsers"
  Push $ADD_TO_PATH_ALL_USERS
  Call ConditionalAddToRegistry
  Push "AddToPathCurrentUser"
  Push $ADD_TO_PATH_CURRENT_USER
  Call ConditionalAddToRegistry
done:
FunctionEnd

; The template's uninstaller removes the key of this installation under the
; vendor's key, but not the vendor's key itself; nothing else of ours is left
; in it. Taking bin off a user PATH that held nothing else leaves that value
; empty, where the install found none.
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX "Software\${KORVID_VENDOR}"
  ReadRegStr $0 HKCU "Environment" "PATH"
  StrCmp $0 "" 0 +2
    DeleteRegValue HKCU "Environment" "PATH"
FunctionEnd
