; The music page for now: a click goes back to the title.
    click
    move "SysTitle"
