; The story: two pages, then the player answers with the left button (go
; out) or the right button (stay at home); each ending is counted in the
; system data, and the game returns to the title.
    eval var[10] = 0
    msgnv #, "朝。窓の外で鳥が鳴いている。"
    click
    msgnv #, "今日はどうしようか。"
    click
    msgnv #, "出かける（左クリック）か、家にいる（右クリック）か。"
    event 2, 0, 0, "home"                 ; the right button: home
    click                                 ; a confirm: out
    eventoff
    eval var[10] = 1
    msgnv #, "外は晴れていた。"
    jump "end"
home:
    eval var[10] = 2
    msgnv #, "一日、本を読んで過ごした。"
end:
    eval sys[21] |= var[10]               ; endings seen: bit 0 out, bit 1 home
    eval var[11] = var[11] + 1            ; endings reached in this run
    strfmt 20, 1, "%d回目のおわり", var[11]
    msgnv #, str[20]
    click
    move "Title"
