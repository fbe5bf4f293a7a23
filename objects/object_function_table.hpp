// The object script functions in registration order: name, fewest and most arguments (-1: open), and the
// help text the "document_object_functions" utility prints. Included with OBJECT_FUNCTION defined; the
// class of each row is its name followed by "_function".

OBJECT_FUNCTION(time, 0, 0,
                "time() -> timestamp: returns the current real time")
OBJECT_FUNCTION(report_, 4, 4,
                "report() -> boolean: Write a key and a value into [custom] in the stats.")
OBJECT_FUNCTION(checkpoint_game, 0, 0,
                "checkpoint_game(): saves a checkpoint of the game")
OBJECT_FUNCTION(save_game, 0, 0,
                "save_game(): saves the current game state")
OBJECT_FUNCTION(load_game, 0, 0,
                "load_game(): loads the saved game")
OBJECT_FUNCTION(can_load_game, 0, 0,
                "can_load_game(): returns true if there is a saved game available to load")
OBJECT_FUNCTION(move_to_standing, 0, 0,
                "move_to_standing(): tries to move the object downwards if it's in the air, or upwards if it's in solid space, until it's standing on solid ground.")
OBJECT_FUNCTION(music, 1, 1,
                "music(string id): plays the music file given by 'id' in a loop")
OBJECT_FUNCTION(music_onetime, 1, 1,
                "music_onetime(string id): plays the music file given by 'id' once")
OBJECT_FUNCTION(sound, 1, 1,
                "sound(string id): plays the sound file given by 'id'")
OBJECT_FUNCTION(sound_loop, 1, 1,
                "sound_loop(string id): plays the sound file given by 'id' in a loop")
OBJECT_FUNCTION(sound_volume, 1, 1,
                "sound_volume(int volume): sets the volume of sound effects")
OBJECT_FUNCTION(stop_sound, 1, 1,
                "stop_sound(string id): stops the sound that the current object is playing with the given id")
OBJECT_FUNCTION(screen_flash, 2, 3,
                "screen_flash(list int[4] color, (optional) list int[4] delta, int duration): flashes the screen the given color, and keeps the flash going for duration cycles. If delta is given, the color of the flash will be changed every cycle until the duration expires.")
OBJECT_FUNCTION(title, 1, 2,
                "title(string text, int duration=50): shows level title text on the screen for duration cycles")
OBJECT_FUNCTION(shake_screen, 4, 4,
                "shake_screen(int x_offset, int y_offset, int x_velocity, int y_velocity): makes the screen camera shake")
OBJECT_FUNCTION(radial_current, 2, 2,
                "radial_current(int intensity, int radius) -> current object: creates a current generator with the given intensity and radius")
OBJECT_FUNCTION(distortion, 3, 3,
                "distortion(int, int, int): (currently unsupported")
OBJECT_FUNCTION(execute, 2, 2,
                "execute(object context, command cmd): this function will execute the command or list of commands given by cmd on the object given by context. For instance, animation('foo') will set the current object to animation 'foo'. execute(obj, animation('foo')) can be used to set the object given by obj to the animation 'foo'.")
OBJECT_FUNCTION(spawn, 4, 5,
                "spawn(string type_id, int midpoint_x, int midpoint_y, int facing, (optional) list of commands cmd): will create a new object of type given by type_id with the given midpoint and facing. Immediately after creation the object will have any commands given by cmd executed on it. The child object will have the spawned event sent to it, and the parent object will have the child_spawned event sent to it.")
OBJECT_FUNCTION(spawn_player, 4, 5,
                "spawn_player(string type_id, int midpoint_x, int midpoint_y, int facing, (optional) list of commands cmd): identical to spawn except that the new object is playable.")
OBJECT_FUNCTION(object, 1, 5,
                "object(string type_id, int midpoint_x, int midpoint_y, int facing, (optional) map properties) -> object: constructs and returns a new object. Note that the difference between this and spawn is that spawn returns a command to actually place the object in the level. object only creates the object and returns it. It may be stored for later use.")
OBJECT_FUNCTION(animation, 1, 1,
                "animation(string id): changes the current object's animation to the given animation. time_in_animation is reset to 0.")
OBJECT_FUNCTION(die, 0, 0,
                "die(): causes the current object to die. The object will receive the on_die signal and may even use it to resurrect itself. Use remove_object() to remove an object from play without it receiving on_die.")
OBJECT_FUNCTION(facing, 1, 1,
                "facing(int new_facing): changes the current object's facing according to the value of new_facing (1 for right, otherwise left).")
OBJECT_FUNCTION(set_var, 2, 2,
                "set_var(string varname, variant value): sets the variable named varname within the current object. Note that you should generally use set(vars.blah, x) rather than set_var('blah', x). The only exception is if you want to create the command and save it for later execution on an object you don't yet have access to -- most useful with the spawn() function.")
OBJECT_FUNCTION(solid, 3, 6,
                "solid(level, int x, int y, (optional)int w=1, (optional) int h=1, (optional) int debug=0) -> boolean: returns true iff the level contains solid space within the given (x,y,w,h) rectangle. If 'debug' is set, then the tested area will be displayed on-screen.")
OBJECT_FUNCTION(standable, 3, 5,
                "standable(level, int x, int y, (optional)int w=1, (optional) int h=1) -> boolean: returns true iff the level contains standable space within the given (x,y,w,h) rectangle")
OBJECT_FUNCTION(set_solid, 4, 5,
                "set_solid(x1, y1, x2, y2, boolean is_solid=false): modifies the solidity of the level such that the rectangle given by (x1, y1, x2, y2) will have its solidity set to the value of is_solid")
OBJECT_FUNCTION(group_size, 2, 2,
                "group_size(level, int group_id) -> int: gives the number of objects in the object group given by group_id")
OBJECT_FUNCTION(set_group, 0, 1,
                "set_group((optional)int group_id): sets the current object to have the given group id, or to be in no group if group_id is not given")
OBJECT_FUNCTION(scroll_to, 1, 1,
                "scroll_to(object target): scrolls the screen to the target object")
OBJECT_FUNCTION(transient_speech_dialog, 1, -1,
                "transient_speech_dialog(...): schedules a sequence of speech dialogs to be shown. Arguments may include a list of strings, which contain text. An integer which sets the duration of the dialog. An object which sets the speaker.")
OBJECT_FUNCTION(begin_skip_dialog_sequence, 0, 0,
                "begin_skip_dialog_sequence(): command that will cause everything up until the next time end_skip_dialog_sequence() is called to be considered a single storyline sequence. If the player selects to skip the sequence between now and then everything up until the call to end_skip_dialog_sequence() will be skipped.")
OBJECT_FUNCTION(end_skip_dialog_sequence, 0, 0,
                "end_skip_dialog_sequence(): ends the sequence begun with begin_skip_dialog_sequence().")
OBJECT_FUNCTION(speech_dialog, 1, -1,
                "speech_dialog(...): schedules a sequence of speech dialogs to be shown modally. Arguments may include a list of strings, which contain text. An integer which sets the duration of the dialog. An object which sets the speaker. A string by itself indicates an option that should be shown for the player to select from. A string should be followed by a list of commands that will be executed should the player choose that option.")
OBJECT_FUNCTION(paused_speech_dialog, 1, -1,
                "paused_speech_dialog(...): like speech_dialog(), except the game is paused while the dialog is displayed.")
OBJECT_FUNCTION(end_game, 0, 0,
                "end_game(): exits the game")
OBJECT_FUNCTION(achievement, 1, 1,
                "achievement(id): unlocks the achievement with the given id")
OBJECT_FUNCTION(debug, 1, -1,
                "debug(...): outputs arguments to the console")
OBJECT_FUNCTION(debug_fn, 2, 2,
                "debug(msg, expr): evaluates and returns expr. Will print 'msg' to stderr")
OBJECT_FUNCTION(debug_console, 0, 0,
                "debug_console(): provides an interactive debugging console")
OBJECT_FUNCTION(fire_event, 1, 3,
                "fire_event((optional) object target, string id, (optional)callable arg): fires the event with the given id. Targets the current object by default, or target if given. Sends arg as the event argument if given")
OBJECT_FUNCTION(get_object, 2, 2,
                "get_object(level, string label) -> object: returns the object that is present in the given level that has the given label")
OBJECT_FUNCTION(resolve_solid, 3, 4,
                "resolve_solid(object, int xdir, int ydir, int max_cycles=100): will attempt to move the given object in the direction indicated by xdir/ydir until the object no longer has a solid overlap. Gives up after max_cycles")
OBJECT_FUNCTION(add_object, 1, 1,
                "add_object(object): inserts the given object into the level. The object should not currently be persent in the level. The position of the object is tweaked to make sure there are no solid overlaps, however if it is not possible to reasonably place the object without a solid overlap, then the object will not be placed and the object and caller will both receive the event add_object_fail.")
OBJECT_FUNCTION(remove_object, 1, 1,
                "remove_object(object): removes the given object from the level. If there are no references to the object stored, then the object will immediately be destroyed. However it is possible to keep a reference to the object and even insert it back into the level later using add_object()")
OBJECT_FUNCTION(teleport, 1, 3,
                "teleport(string dest_level, (optional)string dest_label, (optional)string transition): teleports the player to a new level. The level is given by dest_level, with null() for the current level. If dest_label is given then the player will be teleported to the object in the destination level with that label. If transition is given, it names are type of transition (such as 'flip' or 'fade') which indicates the kind of visual effect to use for the transition.")
OBJECT_FUNCTION(schedule, 2, 2,
                "schedule(int cycles_in_future, list of commands): schedules the given list of commands to be run on the current object the given number of cycles in the future. Note that the object must be valid (not destroyed) and still present in the level for the commands to be run.")
OBJECT_FUNCTION(add_water, 4, 5,
                "add_water(int x1, int y1, int x2, int y2, (optional)[r,g,b,a]=[70,0,0,50]): adds water of the given color in the given rectangle.")
OBJECT_FUNCTION(remove_water, 4, 4,
                "remove_water(int x1, int y1, int x2, int y2): removes water that has the given rectangular area.")
OBJECT_FUNCTION(add_wave, 7, 7,
                "add_wave(int x, int y, int xvelocity, int height, int length, int delta_height, int delta_length): will add a wave with the given characteristics at the surface of the water above the (x,y) point. (x,y) must be within a body of water. Waves are a visual effect only and may not display at all on slower devices.")
OBJECT_FUNCTION(rect_current, 7, 7,
                "rect_current(int x, int y, int w, int h, int xvelocity, int yvelocity, int strength) -> current generator object: creates a current generator object that has a current with the given parameters. Set the return value of this function to an object's rect_current to attach it to an object and thus place it in the level.")
OBJECT_FUNCTION(begin_script, 1, 1,
                "begin_script(string id): begins the script with the given ID.")
OBJECT_FUNCTION(end_script, 0, 0,
                "end_script(): ends the most recent script to have begun.")
OBJECT_FUNCTION(circle_light, 2, 2,
                "circle_light(object, radius): creates a circle of light with the given radius")
OBJECT_FUNCTION(add_particles, 1, 2,
                "add_particles(string id): adds the particle system with the given id to the object")
OBJECT_FUNCTION(collides, 4, 4,
                "collides(object a, string area_a, object b, string area_b) -> boolean: returns true iff area_a within object a collides with area_b within object b.")
OBJECT_FUNCTION(collides_with_level, 1, 1,
                "collides_with_level(object) -> boolean: returns true iff the given object collides with the level.")
OBJECT_FUNCTION(blur, 0, 3,
                "blur(int alpha=0, int fade=10, int granularity=1): creates a motion blur for the current object.")
OBJECT_FUNCTION(text, 1, 4,
                "text(string text, (optional)string font='default', (optional)int size=1, (optional)bool centered=false): adds text for the current object")
OBJECT_FUNCTION(swallow_event, 0, 0,
                "swallow_event(): when used in an instance-specific event handler, this causes the event to be swallowed and not passed to the object's main event handler.")
OBJECT_FUNCTION(add_level_module, 3, 3,
                "add_level_module(string lvl, int xoffset, int yoffset): adds the level module with the given level id at the given offset")
OBJECT_FUNCTION(remove_level_module, 1, 1,
                "remove_level_module(string lvl): removes the given level module")
OBJECT_FUNCTION(cosmic_shift, 2, 2,
                "cosmic_shift(int xoffset, int yoffet): adjust position of all objects and tiles in the level by the given offset")
OBJECT_FUNCTION(eval, 1, 2,
                "eval(string formula, [obj context]): evaluate the given formula in the given context")
OBJECT_FUNCTION(get_document, 1, 2,
                "get_document(string doc, [string schema]): return reference to the given ZML document, optionally using the given schema")
