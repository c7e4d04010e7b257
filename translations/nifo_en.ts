<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="es">
<context>
    <name>Announcer</name>
    <message>
        <source>%1, par encontrado</source>
        <translation>%1, pair found</translation>
    </message>
    <message>
        <source>%1, no coinciden</source>
        <translation>%1, no match</translation>
    </message>
    <message>
        <source>las dos tapadas otra vez</source>
        <translation>both face down again</translation>
    </message>
    <message>
        <source>%1 puntos</source>
        <translation>%1 points</translation>
    </message>
    <message>
        <source>En pausa</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>El juego sigue</source>
        <translation>Game resumed</translation>
    </message>
    <message>
        <source>Nuevo juego</source>
        <translation>New game</translation>
    </message>
    <message>
        <source>Para jugar: las flechas eligen una casilla, Espacio o Intro la dan vuelta, F2 reparte un juego nuevo, F10 pausa y S dice los puntos, el tiempo y los pares.</source>
        <translation>To play: the arrow keys choose a cell, Space or Enter turns it over, F2 deals a new game, F10 pauses and S tells the score, the time and the pairs.</translation>
    </message>
    <message>
        <source>Pulse F2 para empezar</source>
        <translation>Press F2 to start</translation>
    </message>
    <message>
        <source>1 par encontrado</source>
        <translation>1 pair found</translation>
    </message>
    <message>
        <source>%1 pares encontrados</source>
        <translation>%1 pairs found</translation>
    </message>
    <message>
        <source>queda 1</source>
        <translation>1 left</translation>
    </message>
    <message>
        <source>quedan %1</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>En pausa: F10 sigue el juego</source>
        <translation>Paused: F10 resumes the game</translation>
    </message>
    <message>
        <source>ya está dada vuelta</source>
        <translation>already face up</translation>
    </message>
    <message>
        <source>par ya encontrado</source>
        <translation>pair already found</translation>
    </message>
    <message>
        <source>Borde del tablero: %1</source>
        <translation>Edge of the board: %1</translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>&amp;Juego</source>
        <translation>&amp;Game</translation>
    </message>
    <message>
        <source>Nuevo Juego (F2)</source>
        <translation>New Game (F2)</translation>
    </message>
    <message>
        <source>Ranking ...</source>
        <translation>High Scores...</translation>
    </message>
    <message>
        <source>Salir</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Ayuda</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Acerca de..</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>Puntos:</source>
        <translation>Score:</translation>
    </message>
    <message>
        <source>PAUSA</source>
        <translation>PAUSED</translation>
    </message>
    <message>
        <source>tapada</source>
        <translation>face down</translation>
    </message>
    <message>
        <source>Pulse F2 para iniciar un nuevo juego</source>
        <translation>Press F2 to start a new game</translation>
    </message>
    <message>
        <source>Fila %1, columna %2: %3</source>
        <translation>Row %1, column %2: %3</translation>
    </message>
    <message>
        <source>%1, par encontrado</source>
        <translation>%1, pair found</translation>
    </message>
    <message>
        <source>Aceptar</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>No se pudo guardar el ranking: %1.

El resultado se ve en el ranking mientras el juego siga abierto, y se volverá a guardar con el próximo resultado que entre en él. Si cierras el juego antes, se perderá.</source>
        <translation>The high scores could not be saved: %1.

Your result shows in the high scores while the game stays open, and it will be saved again with the next result that makes the list. If you close the game before then, it will be lost.</translation>
    </message>
    <message>
        <source>Tablero</source>
        <translation>Board</translation>
    </message>
</context>
<context>
    <name>Form3</name>
    <message>
        <source>Acerca de Nifo</source>
        <translation>About Nifo</translation>
    </message>
    <message>
        <source>Nifo 1.0
por el equipo de Nifo</source>
        <translation>Nifo 1.0
by the Nifo team</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Cerrar</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Minimizar</source>
        <translation>Minimize</translation>
    </message>
</context>
<context>
    <name>frmrank</name>
    <message>
        <source>Ranking</source>
        <translation>High Scores</translation>
    </message>
    <message>
        <source>Nombre</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Puntaje</source>
        <translation>Score</translation>
    </message>
    <message>
        <source>Aceptar</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1: %2, %3 puntos</source>
        <translation>%1: %2, %3 points</translation>
    </message>
    <message>
        <source>Todavía no hay resultados</source>
        <translation>No results yet</translation>
    </message>
</context>
<context>
    <name>game::Game</name>
    <message>
        <source>Fin del Juego puntaje total: </source>
        <translation>Game over. Your total score: </translation>
    </message>
    <message>
        <source>Escribime tu nombre</source>
        <translation>Enter your name</translation>
    </message>
    <message>
        <source>Nombre</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Nifo (En pausa)</source>
        <translation>Nifo (Paused)</translation>
    </message>
    <message>
        <source>F10-Pausa    F2-Nuevo Juego</source>
        <translation>F10-Pause    F2-New Game</translation>
    </message>
</context>
<context>
    <name>ranking::Ranking</name>
    <message>
        <source>no se pudo escribir el archivo</source>
        <translation>the file could not be written</translation>
    </message>
</context>
<context>
    <name>rt::IniSettingsStore</name>
    <message>
        <source>el disco está lleno</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>el disco es de solo lectura</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>no hay permiso para escribir en la carpeta</source>
        <translation>there is no permission to write in the folder</translation>
    </message>
    <message>
        <source>otro programa tiene tomada la carpeta</source>
        <translation>another program is holding the folder</translation>
    </message>
    <message>
        <source>una parte de la ruta no es una carpeta</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>la ruta tiene demasiados enlaces simbólicos</source>
        <translation>the path has too many symbolic links</translation>
    </message>
    <message>
        <source>en lugar del archivo hay una carpeta</source>
        <translation>there is a folder where the file should be</translation>
    </message>
    <message>
        <source>la ruta es demasiado larga</source>
        <translation>the path is too long</translation>
    </message>
    <message>
        <source>falta una carpeta de la ruta</source>
        <translation>a folder of the path is missing</translation>
    </message>
    <message>
        <source>el disco dio un error al escribir</source>
        <translation>the disk failed to write</translation>
    </message>
    <message>
        <source>hay demasiados archivos abiertos</source>
        <translation>too many files are open</translation>
    </message>
    <message>
        <source>el sistema no lo permitió (error %1)</source>
        <translation>the system did not allow it (error %1)</translation>
    </message>
    <message>
        <source>al preparar la carpeta</source>
        <translation>while making the folder ready</translation>
    </message>
    <message>
        <source>al tomar la carpeta</source>
        <translation>while taking hold of the folder</translation>
    </message>
    <message>
        <source>al crear el archivo nuevo</source>
        <translation>while creating the new file</translation>
    </message>
    <message>
        <source>al escribir el archivo nuevo</source>
        <translation>while writing the new file</translation>
    </message>
    <message>
        <source>al llevar el archivo nuevo al disco</source>
        <translation>while putting the new file on the disk</translation>
    </message>
    <message>
        <source>al apartar el archivo que no se pudo leer</source>
        <translation>while setting aside the file that could not be read</translation>
    </message>
    <message>
        <source>al reemplazar el archivo anterior</source>
        <translation>while replacing the old file</translation>
    </message>
    <message>
        <source>al llevar la carpeta al disco</source>
        <translation>while putting the folder on the disk</translation>
    </message>
    <message>
        <source>el archivo del ranking es un enlace a algo que no es un archivo tuyo, y no se escribe a través de él</source>
        <translation>the high-score file is a link to something that is not a file of yours, and nothing is written through it</translation>
    </message>
    <message>
        <source>el archivo del ranking pasaría de 1 MiB</source>
        <translation>the high-score file would grow past 1 MiB</translation>
    </message>
</context>
<context>
    <name>rt::RuntimeError</name>
    <message>
        <source>Desbordamiento</source>
        <translation>Overflow</translation>
    </message>
    <message>
        <source>El subíndice está fuera del intervalo</source>
        <translation>Subscript out of range</translation>
    </message>
</context>
<context>
    <name>ui::App</name>
    <message>
        <source>Error %1 en tiempo de ejecución:

%2</source>
        <translation>Run-time error %1:

%2</translation>
    </message>
    <message>
        <source>Aceptar</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ui::Faces</name>
    <message>
        <source>sol</source>
        <translation>sun</translation>
    </message>
    <message>
        <source>corazón</source>
        <translation>heart</translation>
    </message>
    <message>
        <source>árbol</source>
        <translation>tree</translation>
    </message>
    <message>
        <source>estrella</source>
        <translation>star</translation>
    </message>
    <message>
        <source>cara que ríe</source>
        <translation>laughing face</translation>
    </message>
    <message>
        <source>manzana</source>
        <translation>apple</translation>
    </message>
    <message>
        <source>casa</source>
        <translation>house</translation>
    </message>
    <message>
        <source>pez</source>
        <translation>fish</translation>
    </message>
    <message>
        <source>paraguas</source>
        <translation>umbrella</translation>
    </message>
    <message>
        <source>llave</source>
        <translation>key</translation>
    </message>
    <message>
        <source>luna dormida</source>
        <translation>sleeping moon</translation>
    </message>
    <message>
        <source>rayo</source>
        <translation>lightning</translation>
    </message>
    <message>
        <source>dado</source>
        <translation>die</translation>
    </message>
    <message>
        <source>notas</source>
        <translation>musical notes</translation>
    </message>
    <message>
        <source>flor</source>
        <translation>flower</translation>
    </message>
    <message>
        <source>gato</source>
        <translation>cat</translation>
    </message>
    <message>
        <source>seta</source>
        <translation>mushroom</translation>
    </message>
    <message>
        <source>cohete</source>
        <translation>rocket</translation>
    </message>
    <message>
        <source>cerezas</source>
        <translation>cherries</translation>
    </message>
    <message>
        <source>rana</source>
        <translation>frog</translation>
    </message>
</context>
</TS>
