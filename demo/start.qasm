; The demo game's start script: first the title menu, a UI script (title.fes)
; on an image list of its own: start, load, the music volume, quit. Then
; the night gives way to the evening by a
; rule-image wipe on an image plane, the evening air shimmers for a second,
; the character fades in over it, then the story: the message lines of the
; scene file story.vls, in Japanese and English, one after the other in the
; message window, each waiting for a click or a key; then the game ends.
; Music plays from the start; the heroine speaks each message; the music
; fades out before the end.
;
; Saving: when the second message appears the game saves its place in the
; story to save0001.dat (user value 1: a story under way); a game started
; again with that save skips the night, the shimmer and the fade and goes
; on from that message. The end of the story writes the save with user
; value 0, so the next game starts from the beginning.
;
; Data:  G0 background, G4 character (image ids), G8 the image plane,
;        G12 the message window, G16-G28 the event record {sender, code,
;        button, pressed}, G32 the character's alpha, G36 the composed
;        picture, G40 the faded character, G44 this task's id, G48 the
;        message number; 512 the message shown (up to 1 KiB); 1536 the
;        window's 188-byte setup block; G52 night, G56 the rule picture,
;        G60 the effect task, G64 a frame count; 2048 the wipe's 56-byte
;        block, 2112 the raster's 20-byte block; G68 a load's answer, G72
;        the name of the message's voice; 384 the story's scene file, 400
;        the music, 416-448 the voices; G88 the scene count, G92 the scene,
;        G96 its line count, G100 the line, G104 the line's kind; G76 a
;        save container, G80 1 when the game goes on from a save; 464 the
;        save file's name; 480-503 the title's names, G108 the scene name's
;        length, G112 the title's image list, G116 its UI-script task, G120
;        its exit code; 2560 the scene's name. A save holds the message
;        number (tag 1), the scene (tag 2), its line (tag 3) and the scene's
;        name (tag 4, a text the load screen shows).
;
; The title's start begins the story anew; its load goes on from the save
; (from the beginning when there is none); its quit ends the game.
.globals 4096
.stack 1024
.string 256 "bg"
.string 272 "chara"
.string 288 "BACKGROUND"
.string 304 "MESSAGE WINDOW"
.string 320 "night"
.string 336 "rule"
.string 352 "WIPE"
.string 368 "SHIMMER"
.string 384 "story"
.string 400 "bgm01"
.string 416 "v_001"
.string 432 "v_002"
.string 448 "v_003"
.string 464 "save0001.dat"
.string 480 "title"
.string 488 "FE Script"
.string 498 "TITLE"

; The music from the first frame: streamed on channel 0, looping, at the
; volume the player set for music.
  push 0
  push 0
  push 400
  push 1                ; streamed
  native 155 16
  popto G68
  push 0
  push 400
  native 605 4          ; the music's volume in the settings
  native 161 8
  push 0
  push 0                ; loops until stopped
  native 157 8

; A textured plane over the whole screen: it shows what lies in the tiles.
  push 2                ; image plane task
  push 0                ; under the root
  push 288
  native 66 12
  popto G8
  push G8
  push f:640.0
  push f:480.0
  native 78 12
  push G8
  push 1
  native 92 8

; The title menu: its pictures are layers of an image list, which composes
; them into the tiles the plane shows; the UI script runs until it sets its
; exit code. It shares the game's variables.
  push 32
  native 209 4
  native 68 0
  popto G44
; The story comes back here when the player returns to the title.
title:
  push 15               ; image list task
  push 0
  push 498
  native 66 12
  popto G112
  push G112
  push 640
  push 480
  native 256 12         ; its canvas and base plane
  push 34               ; UI-script task, under this one
  push G44
  push 488
  native 66 12
  popto G116
  push G116
  push G112
  native 449 8          ; draws into that list
  push G116
  push 480
  native 447 8          ; shares the game variables, loads title.fes
  push G116
  native 448 4          ; runs it
title_wait:
  native 65 0
  push G116
  native 452 4
  popto G120
  eq G120 -1
  jnz @title_wait
  push G116
  native 67 4
  push G112
  native 67 4
  ne G120 3
  jnz @title_done
  push 0
  native 9 4            ; quit
title_end:
  native 65 0
  jmp @title_end
title_done:
; The music at the volume the player set, as the title's slider left it.
  push 0
  push 400
  native 605 4          ; the music's volume in the settings
  native 161 8

  push 256
  native 111 4
  popto G0
  push 272
  native 111 4
  popto G4
  push 320
  native 111 4
  popto G52
  push 336
  native 111 4
  popto G56

; A save of a story under way: the pictures go straight to the tiles.
  set G80 0
  drop
  push 464
  native 247 4          ; read the save file
  popto G76
  push G76
  native 248 4          ; its user value
  eq pop 1
  popto G80
; Only the title's load goes on from the save.
  eq G120 2
  jnz @keep_save
  set G80 0
  drop
keep_save:
  push G80
  jz @no_save
  set G32 240           ; the fade's last step only
  drop
  jmp @background
no_save:
  push G76
  native 246 4          ; no save, or one of a finished story

; The night gives way to the evening over 90 sixtieths, through the rule
; picture: its top-left corner first.
  set G2048 90
  drop
  set G2052 G52         ; before: the night
  drop
  set G2064 G0          ; after: the evening
  drop
  set G2076 G56         ; the rule picture
  drop
  push 26               ; a soft rule-image wipe
  push 0
  push 352
  native 66 12
  popto G60
  push G60
  push 2048
  native 196 8
  push G60
  native 197 4
wipe:
  native 65 0
  push G60
  native 200 4          ; still running?
  jnz @wipe
  push G60
  native 67 4

; The evening air shimmers: a raster wave bends the plane for 60 frames.
  set G2112 G8          ; the plane
  drop
  set G2116 1           ; x moves with y
  drop
  set G2120.f f:4.0     ; amplitude
  drop
  set G2124.f f:120.0   ; wavelength
  drop
  push 18
  push 0
  push 368
  native 66 12
  popto G60
  push G60
  push 2112
  native 196 8
  push G60
  native 197 4
  set G64 0
  drop
shimmer:
  native 65 0
  addset G64 1
  drop
  lt G64 60
  jnz @shimmer
  push G60
  native 198 4          ; the plane straightens again
  push G60
  native 67 4

; The background into the tiles.
background:
  push 0
  push 0
  push 0
  push 640
  push 480
  push G0
  push 0
  push 0
  push 640
  push 480
  native 115 40

; The character fades in over 17 frames: each frame the background with the
; character at a higher alpha goes to the tiles.
  push G80
  jnz @fade
  set G32 0
fade:
  addset G32 15
  push G0
  native 118 4
  popto G36
  push G4
  native 118 4
  popto G40
  push G40
  shl G32 24
  or pop 0xFFFFFF
  native 369 8
  push G36
  push 0
  push 0
  push 640
  push 480
  push G40
  push 0
  push 0
  push 640
  push 480
  native 115 40
  push 0
  push 0
  push 0
  push 640
  push 480
  push G36
  push 0
  push 0
  push 640
  push 480
  native 115 40
  push G36
  native 114 4
  push G40
  native 114 4
  native 65 0
  lt G32 255
  jnz @fade

; The message window: a 600 x 110 page at (20, 356), one character every
; two sixtieths of a second. Its defaults come from the engine first.
  push 45
  push 0
  push 304
  native 66 12
  popto G12
  set G1536 188
  push G12
  push 1536
  native 611 8
  set G1540 600         ; page width
  set G1544 110         ; page height
  set G1600 12          ; left margin
  set G1604 10          ; top margin
  set G1608 12          ; right margin
  set G1648 2           ; reveal delay per character
  set G1712 20          ; x
  set G1716 356         ; y
  set G1720 1           ; into the tiles
  push G12
  push 1536
  native 612 8

; From now on clicks and keys reach this task as button events.
  push G44
  push 0                ; priority
  push 0                ; the whole screen
  push 3                ; keyboard and mouse
  native 144 16

; The story: every message line of every scene, in order.
  set G48 0
  drop
  native 219 0          ; this task's scene data
  push 384
  native 220 4
  jz @story_read        ; a scene file the engine refuses: no story to tell
  push s:-1
  push 0
  native 221 8
  popto G88             ; the scene count
; Counts and places are compared signed: a count the engine gives as -1
; would otherwise read as four thousand million.
  set G92 0
  drop
  push G80
  jz @next_scene
; Going on from the save: its message number and its place in the story.
  push G76
  push 1
  push 48
  push 4
  native 254 16
  drop
  push G76
  push 2
  push 92
  push 4
  native 254 16
  drop
  push G76
  push 3
  push 100
  push 4
  native 254 16
  drop
  push G76
  native 246 4
; A place that is not in this story starts it from the beginning.
  lt G48.s 0
  jnz @story_from_start
  lt G92.s 0
  jnz @story_from_start
  lt G100.s 0
  jnz @story_from_start
  lt G92.s G88
  jz @story_from_start
  push G92
  push s:-1
  native 221 8
  popto G96             ; the line count of the saved scene
  jmp @next_line
story_from_start:
  set G48 0
  drop
  set G92 0
  drop
next_scene:
  lt G92.s G88
  jz @story_read
  push G92
  push s:-1
  native 221 8
  popto G96             ; its line count
  set G100 0
  drop
next_line:
  lt G100.s G96
  jz @scene_read
  push G92
  push G100
  native 221 8
  popto G104
  ne G104 0x20          ; only message lines are shown
  jnz @line_read
  push 512
  push G92
  push G100
  native 222 12
  drop
  push G12
  native 615 4          ; a clean page
  push G12
  push 512
  native 614 8
  push G12
  push 1
  native 92 8           ; shown: the reveal starts
; The second message saves the story's place.
  ne G48 1
  jnz @saved
  push 1
  native 238 4
  popto G76
  push G76
  push 1
  push 4
  push 48
  native 244 16
  drop
  push G76
  push 2
  push 4
  push 92
  native 244 16
  drop
  push G76
  push 3
  push 4
  push 100
  native 244 16
  drop
  push 2560
  push G92
  push 0
  native 222 12         ; the scene's name (its first line)
  popto G108
  push G76
  push 4
  push G108
  push 2560
  native 244 16
  drop
  push G76
  push 464
  native 245 8
  drop
  push G76
  native 246 4
saved:
; The message's voice on channel 1, when the player lets her speak.
  mul G48 16
  add pop 416
  popto G72
  push G72
  native 606 4          ; her play switch
  jz @wait_click
  push 1
  push 0
  push G72
  push 2                ; whole
  native 155 16
  popto G68
  push 1
  push G72
  native 605 4          ; the voices' volume in the settings
  native 161 8
  push 1
  push 1                ; once
  native 157 8
wait_click:
  push 16
  native 71 4
  jz @wait_click
  eq G20 -65517         ; the menu's "return to the title", answered yes
  jnz @to_title
  ne G20 -65535         ; a button event ...
  jnz @wait_click
  eq G28 0              ; ... that presses
  jnz @wait_click
  push G12
  native 616 4          ; all of it shown?
  jnz @message_read
  push G12
  native 617 4          ; not yet: the first click shows it all
  jmp @wait_click
message_read:
  push 1
  native 160 4          ; the voice ends before the next message
  jz @voice_done
  native 65 0
  jmp @message_read
voice_done:
  addset G48 1
  drop
line_read:
  addset G100 1
  drop
  jmp @next_line
scene_read:
  addset G92 1
  drop
  jmp @next_scene

; Back to the title: the story's window, voice, input and pictures go; the
; music and the screen's plane stay for the title.
to_title:
  push 1
  native 159 4          ; the voice stops
  native 145 0          ; clicks and keys no longer come here
  push G12
  native 67 4           ; the message window goes
  push G0
  native 114 4
  push G4
  native 114 4
  push G52
  native 114 4
  push G56
  native 114 4
  jmp @title

story_read:
; The story is over: the next game starts from the beginning.
  push 0
  native 238 4
  popto G76
  push G76
  push 464
  native 245 8
  drop
  push G76
  native 246 4
; The music fades out over a second and a half; then the game ends.
  push 0
  push 0
  push 90
  native 163 12
fade_out:
  native 65 0
  push 0
  native 349 4          ; still fading?
  jnz @fade_out
  push 0
  native 159 4
; A quarter second of silence before the end: the stop is heard whole
; rather than cut off by the program's exit.
  set G64 0
hush:
  native 65 0
  addset G64 1
  lt G64 15
  jnz @hush

  push 0
  native 9 4
end:
  native 65 0
  jmp @end
