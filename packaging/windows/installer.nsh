; Additions to the installer script that CPack writes from its NSIS template;
; included near its top (CPACK_NSIS_DEFINES), so the template's variables
; ($DO_NOT_ADD_TO_PATH and the others) are declared already.

!include FileFunc.nsh

; A silent install (/S) shows no options page, so its PATH choice comes from
; the command line: /PATH=user adds bin to the current user's PATH, /PATH=all
; to every user's, /PATH=no leaves the PATH alone (the page's default). The
; choice overrides the page's.

; Called first in the main install section: an unknown value ends the
; installer with status 2 before it installs anything. (The template's
; .onInit, which CPack owns, has removed an installed korvid by then.)
Function korvid_check_path_option
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PATH=" $R1
  IfErrors done
  StrCmp $R1 "user" done
  StrCmp $R1 "all" done
  StrCmp $R1 "no" done
  MessageBox MB_OK|MB_ICONSTOP "Unknown /PATH=$R1: give /PATH=user, /PATH=all or /PATH=no." /SD IDOK
  ; The section made $INSTDIR (still empty) the working folder.
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
  SetErrorLevel 2
  Quit
done:
FunctionEnd

; Called at the end of the main install section, after the page's choice was
; recorded and before the section that changes the PATH: the choice is
; recorded again where the uninstaller looks to take bin off the same PATH.
Function korvid_path_choice_from_command_line
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PATH=" $R1
  IfErrors done
  StrCpy $DO_NOT_ADD_TO_PATH 0
  StrCpy $ADD_TO_PATH_ALL_USERS 0
  StrCpy $ADD_TO_PATH_CURRENT_USER 0
  StrCmp $R1 "user" 0 +2
    StrCpy $ADD_TO_PATH_CURRENT_USER 1
  StrCmp $R1 "all" 0 +2
    StrCpy $ADD_TO_PATH_ALL_USERS 1
  StrCmp $R1 "no" 0 +2
    StrCpy $DO_NOT_ADD_TO_PATH 1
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
