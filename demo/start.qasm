; The demo game's start script: the background on an image plane, the
; character faded in over it, then a click or a key to end the game.
;
; Data:  G0 background, G4 character (image ids), G8 the image plane,
;        G16-G28 the event record {sender, code, button, pressed},
;        G32 the character's alpha, G36 the composed picture,
;        G40 the faded character, G44 this task's id.
.globals 4096
.stack 1024
.string 256 "bg"
.string 272 "chara"
.string 288 "BACKGROUND"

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

  push 256
  native 111 4
  popto G0
  push 272
  native 111 4
  popto G4

; The background into the tiles.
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

; From now on clicks and keys reach this task as button events.
  native 68 0
  popto G44
  push G44
  push 0                ; priority
  push 0                ; the whole screen
  push 3                ; keyboard and mouse
  native 144 16

wait_click:
  push 16
  native 71 4
  jz @wait_click
  ne G20 -65535         ; a button event ...
  jnz @wait_click
  eq G28 0              ; ... that presses
  jnz @wait_click

  push 0
  native 9 4
end:
  native 65 0
  jmp @end
