; The title card: it fades in on layer 30, stays for three seconds (or
; until a click) and fades out; then the story. Its ringed moon, a picture
; of its own on layer 31 centred at (640, 330), grows from a quarter of its
; size to its own in two seconds while it turns slowly (a quarter step of
; the 512-step turn per frame) until the card is gone. A title line (layer
; 32) glides in below it on an eased path once the card is in.
    slotload 30, "TITLE", 0
    layerprop 30, 7, 0                    ; 7: the layer takes the picture's size
    layerpos 30, 0, 0
    slotload 31, "MOON", 0
    layerprop 31, 7, 0
    layerpos 31, 460, 150
    ; angular velocity, acceleration, -, scale, scale velocity, scale
    ; acceleration, scale bound, frames, flags (16.16 values)
    rotatetrack 31, 0x4000, 0, 0, 0x4000, 0x180, 0, 0x10000, 400, 0
    slotload 32, "TITLELINE", 0           ; the title line on layer 32, in front
    layerprop 32, 4, 32
    layerprop 32, 7, 0
    layerprop 32, 3, 0x20
    layerpriority 32, 90
    layerpos 32, -560, 560
    transition 31, 6, 1000, 0             ; fade in
    transition 30, 6, 1000, 0
    trackwait 30, 0
    layeraction 32, 43, 0, 0, 4, -560, 560, 360, 560, 1200   ; glides in, easing out
    wait 3000
    transition 31, 7, 1000, 0             ; fade out; hidden at its end
    transition 32, 7, 1000, 0
    transition 30, 7, 1000, 0
    trackwait 30, 0
    move "Story"
