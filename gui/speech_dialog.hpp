// The conversation box. Until dialogs are built one shows nothing and is finished at its first cycle.
#pragma once

class speech_dialog
{
  public:
	speech_dialog() {}
	virtual ~speech_dialog() {}
	// One cycle; true when the dialog is finished and can be removed.
	virtual bool process() { return true; }
	virtual void draw() const {}
};
