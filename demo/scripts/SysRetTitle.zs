; After the return to the title: the story is over as at its own end (out
; of play, so the quit on the title writes no exit save of the title); its
; last screen (layer 1022, kept up while the story was reset) fades out
; with the music, then the title menu again.
    playstate 0
    bgmfade 0, 1, 0x10000000, 1024, 800
    transition 1022, 7, 800, 0            ; fade out; hidden at its end
    trackwait 1022, 0
    bgmstop 0
    move "SysTitle"
